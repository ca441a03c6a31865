#!/bin/sh
# Regenerates golden.json from the reference library (Debian's golang-go,
# golang-github-masterminds-sprig-dev and golang-gopkg-yaml.v2-dev).
set -e
cd "$(dirname "$0")"
export GO111MODULE=off GOPATH=/usr/share/gocode
export HOME="${HOME:-/tmp}" GOCACHE="${GOCACHE:-/tmp/tvx-go-cache}"
go run main.go
