#!/usr/bin/env bash
# The scripted tour; `make screenshots` runs it with --screenshots docs.
exec bash "$(dirname "$0")/test_tour.sh" "$@"
