# shellcheck shell=bash
# Sourced by the CI scripts: apt_install PACKAGE... installs Debian packages with apt-get, with
# `apt-get update` first once in a CI run (the scripts .ci/run starts after the first see the
# exported DIZ10OVA_APT_UPDATED). apt's progress is left out, its errors shown; fails when a
# package cannot be installed. Nothing is done for no packages.
apt_install() {
  [ $# -gt 0 ] || return 0
  if [ -z "${DIZ10OVA_APT_UPDATED:-}" ]; then
    apt-get update -q >/dev/null || return 1
    export DIZ10OVA_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@" >/dev/null
}
