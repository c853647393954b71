#!/bin/sh
# quillory.sh NODE [LINE [CONFIG]]: starts QUILLORY for a BBS, for node NODE.
#
# Copy it into the door folder (made by quillory --init) and set DOOR below to
# that folder. The BBS runs it with the node number; the door then reads
# nodeNODE.cfg in the door folder. LINE, when given and not empty, is what
# VANTREL_LINE takes: "stdio" when the BBS puts the caller on the door's
# standard input and output, "fd:N" for a raw socket N. Without LINE, a
# DOOR32.SYS names the line itself, and the port of any other drop file is the
# serial device (COM1 is /dev/ttyS0). CONFIG, when given, picks another
# configuration file in the door folder, so that BBS entries with different
# drop files share one door folder: a drop-file type such as door32 or chain
# reads door32-nodeNODE.cfg or chain-nodeNODE.cfg, a name ending in .cfg that
# file ("" as LINE leaves the line to the drop file).
DOOR=${QUILLORY_DIR:-/bbs/doors/quillory}
PROGRAM=${QUILLORY:-quillory}
PATH=/usr/local/bin:/usr/bin:/bin:$PATH

case "$1" in
  "" | *[!0-9]*) echo "quillory.sh: the first argument must be the node number" >&2; exit 1 ;;
esac
case "$3" in
  *[!A-Za-z0-9._-]* | .* | -*)
    echo "quillory.sh: the third argument must be a drop-file type or a file name in the door folder" >&2
    exit 1 ;;
  "") CONFIG=node$1.cfg ;;
  *.cfg) CONFIG=$3 ;;
  *) CONFIG=$3-node$1.cfg ;;
esac
cd "$DOOR" || { echo "quillory.sh: no door folder $DOOR: set DOOR= in $0" >&2; exit 1; }
export VANTREL_HEADLESS=1 # the BBS has the terminal: no sysop screen
# Where the BBS passes the door's bytes through unconverted (WWIV 5), callers
# on UTF-8 terminals need the door to find out which they use. Not under
# Synchronet or ENiGMA, which translate code page 437 themselves:
# export VANTREL_CHARSET=auto
if [ -n "$2" ]; then export VANTREL_LINE="$2"; else unset VANTREL_LINE; fi
# Standard error goes to a log in the door's folder: some BBSes pass a door's
# standard error on to the caller's screen (Synchronet's Standard I/O).
exec "$PROGRAM" "$DOOR/$CONFIG" 2>>"$DOOR/quillory.log"
