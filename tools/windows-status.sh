# shellcheck shell=bash
# Whether the Windows checks ran, noted for the last lines of tools/test.sh;
# sourced by the steps of tools/check.d.
windows_status_file=build/windows-checks.status

# windows_status_ran CHECK [REMARK...]
windows_status_ran() {
  local check=$1
  shift
  mkdir -p build
  echo "Windows $check check: ran and passed${*:+, $*}" >>"$windows_status_file"
}

# windows_status_not_run CHECK REASON...: says so loudly, on both outputs.
windows_status_not_run() {
  local check=$1
  shift
  mkdir -p build
  local line="Windows $check check: NOT RUN: $*"
  echo "$line" >>"$windows_status_file"
  printf '\n!!! %s\n\n' "$line" | tee /dev/stderr
}

# windows_status_report: the notes of this run, or that no step noted any.
windows_status_report() {
  if [[ -s $windows_status_file ]]; then
    cat "$windows_status_file"
  else
    echo "Windows window check: NOT RUN (no step of this run reached it)"
  fi
}
