#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  ninja-build ccache pkg-config git
  libcurl4-openssl-dev nlohmann-json3-dev libyaml-dev libre2-dev
  libssl-dev libcrypt-dev tzdata libfmt-dev uuid-dev
  googletest libgtest-dev libgmock-dev libcpp-httplib-dev libbenchmark-dev
  openssl hyperfine libicu-dev
  chromium fonts-noto-color-emoji
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The interoperability test runs the assistant protocol's npm client; machines
# usually ship Node.js with npm, otherwise Debian's packages provide them.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
