#!/usr/bin/env bash
# Keys sent to a Windows console program under Wine in tmux arrive through
# ReadConsoleInputW as these key events (virtual key, scan code, control-key
# state, character), the facts the console backend maps to the program's key
# codes: Alt+letter is 256 + scan code, Esc has no character, Ctrl+C reaches the
# control handler (CTRL_C_EVENT, 0) even with processed input off.
source "$(dirname "$0")/lib.sh"
: "${WIN_CONSOLE_PROBE:?}"

# tmux key name | the key's one key-down event (modifier keys aside), or the
# control handler's line.
expected=(
  "a|vk=0x41 scan=0x1e ctrl=0x0000 char=97"
  "A|vk=0x41 scan=0x1e ctrl=0x0010 char=65"
  "5|vk=0x35 scan=0x06 ctrl=0x0000 char=53"
  "Space|vk=0x20 scan=0x39 ctrl=0x0000 char=32"
  "Enter|vk=0x0d scan=0x1c ctrl=0x0000 char=13"
  "Escape|vk=0x1b scan=0x01 ctrl=0x0000 char=0"
  "BSpace|vk=0x08 scan=0x0e ctrl=0x0000 char=8"
  "Tab|vk=0x09 scan=0x0f ctrl=0x0000 char=9"
  "Up|vk=0x26 scan=0x48 ctrl=0x0000 char=0"
  "Down|vk=0x28 scan=0x50 ctrl=0x0000 char=0"
  "Left|vk=0x25 scan=0x4b ctrl=0x0000 char=0"
  "Right|vk=0x27 scan=0x4d ctrl=0x0000 char=0"
  "Home|vk=0x24 scan=0x47 ctrl=0x0000 char=0"
  "End|vk=0x23 scan=0x4f ctrl=0x0000 char=0"
  "PPage|vk=0x21 scan=0x49 ctrl=0x0000 char=0"
  "NPage|vk=0x22 scan=0x51 ctrl=0x0000 char=0"
  "C-PPage|vk=0x21 scan=0x49 ctrl=0x0008 char=0"
  "C-NPage|vk=0x22 scan=0x51 ctrl=0x0008 char=0"
  "F5|vk=0x74 scan=0x3f ctrl=0x0000 char=0"
  "C-F5|vk=0x74 scan=0x3f ctrl=0x0008 char=0"
  "M-F5|vk=0x74 scan=0x3f ctrl=0x0002 char=0"
  "M-k|vk=0x4b scan=0x25 ctrl=0x0002 char=107"
  "M-w|vk=0x57 scan=0x11 ctrl=0x0002 char=119"
  "M-b|vk=0x42 scan=0x30 ctrl=0x0002 char=98"
  "M-p|vk=0x50 scan=0x19 ctrl=0x0002 char=112"
  "M-e|vk=0x45 scan=0x12 ctrl=0x0002 char=101"
  "M-c|vk=0x43 scan=0x2e ctrl=0x0002 char=99"
  "ą|vk=0x00 scan=0x00 ctrl=0x0000 char=261"
  "C-c|control-event 0"
)

dir=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$dir"' EXIT
log="$dir/keys.log"

# The lines that matter: key-down events of non-modifier keys, and the
# control handler's calls.
events() { grep -E '^(down|control-event)' "$log" | grep -vE 'vk=0x1[012] ' | sed 's/^down //; s/ repeat=.*//' || true; }

e2e_start "$dir" "$E2E_WINE $WIN_CONSOLE_PROBE keys $log"
e2e_wait_for READY 30
grep -q '^mode raw set=1 inMode=0x0000' "$log" || e2e_fail "processed input not switched off: $(head -1 "$log")"
n=0
for entry in "${expected[@]}"; do
  key=${entry%%|*}
  want=${entry#*|}
  e2e_keys "$key"
  n=$((n + 1))
  for ((i = 0; i < 100; i++)); do
    [ "$(events | wc -l)" -ge "$n" ] && break
    sleep 0.1
  done
  got=$(events | sed -n "${n}p")
  [ "$got" = "$want" ] || e2e_fail "$key gave '${got:-nothing}', expected '$want'"
done
e2e_keys "~"
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "probe exit code"
[ "$(events | wc -l)" = $((n + 1)) ] || e2e_fail "more events than keys: $(events | tail -n +$((n + 1)))"
echo "${#expected[@]} keys arrived as expected"
