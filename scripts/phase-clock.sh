# Shared by the set-up and test scripts: `phase NAME COMMAND...` runs COMMAND and prints how long
# it took, so every run of the test command leaves its own table of where the time went
# (also appended to $KELVANE_PHASE_LOG when that is set).
phase() {
    local name="$1" start status=0
    shift
    start=$(date +%s)
    "$@" || status=$?
    local line
    line="$(printf '%-34s %5d s' "$name" $(( $(date +%s) - start )))"
    echo "== phase: $line"
    if [ -n "${KELVANE_PHASE_LOG:-}" ]; then echo "$line" >> "$KELVANE_PHASE_LOG"; fi
    return "$status"
}
