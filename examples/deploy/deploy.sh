#!/bin/sh
# examples/deploy/deploy.sh — what a deployment does to a host's settings
# store with zoundata: read with defaults, change values of two kinds and
# append to a list in one transaction, then verify. zoundata's exit statuses
# are the script's own: set -e stops it at the first that is not 0.
#   deploy.sh STORE VERSION    STORE: a container (.dat) or an INI file (.ini)
set -eu
store=$1 version=$2

# A missing store or name reads as its default; anything else stops here.
deploys=$(zoundata get "$store" int deploys --default 0)
port=$(zoundata get "$store" int port --default 8080)
previous=$(zoundata get "$store" string version --default none)

# Three changes of two kinds and an append, under one lock: all or none.
zoundata apply "$store" --parents <<EOF
set int deploys $((deploys + 1))
set int port $port
set string version "$version"
add string-list history "$previous -> $version"
EOF

[ "$(zoundata get "$store" int deploys)" = "$((deploys + 1))" ]
[ "$(zoundata get "$store" string version)" = "$version" ]
[ "$(zoundata get "$store" string-list history --index -1)" = "$previous -> $version" ]
echo "$store: deploy $((deploys + 1)) of version $version on port $port"
