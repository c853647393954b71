#include "game/quillory.h"

#include "kit/kit.h"

namespace quillory {

int RunGame(vantrel::Kit&) { return 0; }

}  // namespace quillory
