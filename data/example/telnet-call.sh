#!/bin/sh
# telnet-call.sh: one telnet caller on standard input and output (the socket
# that socat or inetd accepted), for a server that runs nothing but the door.
#
#   socat TCP-LISTEN:2323,reuseaddr,fork EXEC:/bbs/doors/quillory/telnet-call.sh,nofork
#
# Each call gets its own DOOR.SYS and configuration file in calls/PID in the
# door's folder (60 minutes, colour), removed when the call ends. The drop
# file says colour but leaves ANSI to the door's probe (a DOOR.SYS has no line
# that claims it), so a PETSCII or ATASCII terminal is told that the door
# needs ANSI instead of getting the call in escape codes. Every caller is
# named QUILLORY_CALLER in the top ten.
DOOR=${QUILLORY_DIR:-/bbs/doors/quillory}
PROGRAM=${QUILLORY:-quillory}
BBS_NAME=${QUILLORY_BBS:-My BBS}
CALLER=${QUILLORY_CALLER:-Guest}
PATH=/usr/local/bin:/usr/bin:/bin:$PATH

exec 2>>"$DOOR/telnet-call.log" # under inetd, standard error is the caller's socket too
cd "$DOOR" || exit 1
CALL="$DOOR/calls/$$" # digits only: the word LOCAL in the path would make a local call
mkdir -p "$DOOR/calls" && mkdir -m 700 "$CALL" || exit 1
trap 'rm -rf "$CALL"' EXIT
TODAY=$(date +%m/%d/%y)
NOW=$(date +%H:%M)
# The 52 lines of DOOR.SYS: the port (the line itself is VANTREL_LINE below),
# speeds, node 1, the caller, security 10, 3600 seconds and 60 minutes left,
# GR (colour), 24 rows, the logon time now.
printf '%s\r\n' 'COM1:' 38400 8 1 38400 Y N N N "$CALLER" '' '' '' '' 10 1 "$TODAY" 3600 60 \
  GR 24 N 1 1 '' 1 Z 0 0 0 0 '' 'C:\BBS' 'C:\BBS\GEN' 'Sam Sysop' "$CALLER" '00:00' N Y Y 7 0 "$TODAY" "$NOW" \
  "$NOW" 0 0 0 0 '' 0 0 >"$CALL/DOOR.SYS"
printf '%s/DOOR.SYS\r\n%s\r\nSam\r\nSysop\r\n' "$CALL" "$BBS_NAME" >"$CALL/door.cfg"
# Nothing on the way translates the door's code page 437 for a UTF-8 terminal:
# the door finds out which kind each caller has.
export VANTREL_CHARSET=${VANTREL_CHARSET:-auto}
# The door is the telnet server here: telnet-fd:0 makes it offer to echo and
# to suppress go-ahead, and answer the client's own requests.
VANTREL_HEADLESS=1 VANTREL_LINE=telnet-fd:0 "$PROGRAM" "$CALL/door.cfg"
