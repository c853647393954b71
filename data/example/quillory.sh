#!/bin/sh
# quillory.sh NODE [LINE]: starts QUILLORY for a BBS, for node NODE.
#
# Copy it into the door's folder (made by quillory --init) and set DOOR. The
# BBS runs it with the node number; the door then reads nodeNODE.cfg in that
# folder. LINE, when given, is what VANTREL_LINE takes: "stdio" when the BBS
# puts the caller on the door's standard input and output, "fd:N" for a raw
# socket N. Without LINE, a DOOR32.SYS names the line itself, and the port of
# any other drop file is the serial device (COM1 is /dev/ttyS0).
DOOR=${QUILLORY_DIR:-/bbs/doors/quillory}
PROGRAM=${QUILLORY:-quillory}
PATH=/usr/local/bin:/usr/bin:/bin:$PATH

case "$1" in
  "" | *[!0-9]*) echo "quillory.sh: the first argument must be the node number" >&2; exit 1 ;;
esac
cd "$DOOR" || exit 1
export VANTREL_HEADLESS=1 # the BBS has the terminal: no sysop screen
# Where the BBS passes the door's bytes through unconverted (WWIV 5) or hands
# over the socket, callers on UTF-8 terminals need the door to find out:
# export VANTREL_CHARSET=auto
if [ -n "$2" ]; then export VANTREL_LINE="$2"; else unset VANTREL_LINE; fi
# Standard error goes to a log in the door's folder: some BBSes pass a door's
# standard error on to the caller's screen (Synchronet's Standard I/O).
exec "$PROGRAM" "$DOOR/node$1.cfg" 2>>"$DOOR/quillory.log"
