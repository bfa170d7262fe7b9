#!/bin/sh
# The Glimmerdeep Caverns pack brings its own installer. This sample one only shows that it ran:
# it notes the time and its folder in a log file and says so on the terminal.
log="${TMPDIR:-/tmp}/quillmere-glimmerdeep-installer.log"
echo "$(date '+%Y-%m-%d %H:%M:%S') Glimmerdeep Caverns installer ran in $(pwd)" >>"$log"
echo "Glimmerdeep Caverns installer ran (noted in $log)."
