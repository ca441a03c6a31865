#!/bin/sh
# Regenerates the golden file from the reference library (Debian's golang-go).
set -e
cd "$(dirname "$0")"
export GO111MODULE=off GOPATH=/usr/share/gocode
export HOME="${HOME:-/tmp}" GOCACHE="${GOCACHE:-/tmp/tvx-go-cache}"
go run main.go > golden.txt
