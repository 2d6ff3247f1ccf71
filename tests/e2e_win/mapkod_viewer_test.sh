#!/usr/bin/env bash
# The viewer's commands in mapkod.exe, against the Linux build's on the same
# data and settings: Alt+W copies the report to a file, F5 with a file name
# as printer sends the raw bytes to that file (both byte for byte as on
# Linux), and Alt+E writes a PDF that passes qpdf --check and starts the
# mailer (a stand-in BLAT.EXE) without a shell, then closes the viewer.
source "$(dirname "$0")/lib.sh"
e2e_linux_build
need qpdf command -v qpdf
: "${WIN_ARGS_CHILD:?}"

base=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$base"' EXIT
# The configuration is read from the section of this computer's name, which
# Wine sets itself; the Linux run gets the same name.
station=$($E2E_WINE cmd.exe /c 'echo %COMPUTERNAME%' </dev/null | tr -d '\r\n')
[ -n "$station" ] || e2e_fail "no computer name under Wine"

prepare() {
  local dir=$base/$1
  "$SAMPLE" "$dir" >/dev/null
  printf '[%s]\r\nStation=3\r\nPrinterName=WYDRUK.PRN\r\nSmtpServer=smtp.example\r\n' "$station" >"$dir/racho.ini"
  : >"$dir/DRUKUJ.TXT"    # printing goes on without a ready printer
  : >"$dir/E_POCZTA.TXT"  # mail may be sent
}

# drive: Alt+W to KOPIA.TXT, F5, Alt+E to an address, then N at the question.
drive() {
  e2e_wait_for "| NEW_INDEKS |" 30
  e2e_wait_still
  e2e_keys M-w
  e2e_wait_for "Kopiowac do pliku TXT:"
  e2e_wait_still
  e2e_keys K O P I A . T X T Enter
  e2e_wait_for "Skopiowano do KOPIA.TXT"
  e2e_until 10 eval '! e2e_shows "Skopiowano"' || e2e_fail "copy message stays"
  e2e_keys F5
  e2e_wait_for "Wcisnij dowolny klawisz"
  e2e_keys Space
  e2e_until 20 eval '! e2e_shows "Wcisnij dowolny klawisz"' || e2e_fail "print did not end"
  e2e_wait_still  # the viewer draws its window anew after a print
  e2e_keys M-e
  e2e_wait_for "e_mail:"
  e2e_wait_still
  e2e_keys a @ b . p l Enter Enter
  e2e_wait_for "Podmienic ?" 30
  e2e_keys n
}

prepare linux
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > args.txt\n' >"$base/linux/BLAT.EXE"
chmod +x "$base/linux/BLAT.EXE"
e2e_start "$base/linux" "COMPUTERNAME=$station $LINUX_BIN"
drive
code=$(e2e_wait_exit 30)
[ "$code" = 0 ] || e2e_fail "Linux build: exit code $code"
e2e_tmux kill-session -t "$E2E_SESSION"

prepare win
cp "$WIN_ARGS_CHILD" "$base/win/BLAT.EXE"
e2e_start "$base/win"
drive
code=$(e2e_wait_exit 30)
[ "$code" = 0 ] || e2e_fail "exit code $code"

# The program makes its file names lower case (SET DIRCASE), on both systems.
for f in kopia.txt wydruk.prn; do
  [ -s "$base/win/$f" ] || e2e_fail "$f missing or empty"
  cmp "$base/linux/$f" "$base/win/$f" >&2 || e2e_fail "$f differs from the Linux build's"
done
pdf=$(find "$base/win" -maxdepth 2 -ipath "$base/win/pdf/*.pdf" | head -1)
[ -n "$pdf" ] || e2e_fail "no PDF under pdf/: $(ls -R "$base/win")"
qpdf --check "$pdf" >/dev/null || e2e_fail "qpdf rejects $pdf"
# The stand-in wrote down its arguments (UTF-16, each after its length): the
# same as the Linux build passes, the PDF attached.
[ -s "$base/win/args.bin" ] || e2e_fail "the mailer did not run"
args=$(tr -d '\000' <"$base/win/args.bin" | tr -c '[:print:]' '|')
for a in $(tr " " "_" <"$base/linux/args.txt"); do
  [[ "$args" == *"|${a//_/ }"* ]] || e2e_fail "mailer argument $a missing: $args"
done
grep -qx -- "-attach" "$base/linux/args.txt" || e2e_fail "Linux build: mailer not run as expected"
[[ "$args" == *"|-attach|PDF\\lowa.PDF"* ]] || e2e_fail "no PDF attached: $args"
echo "3 passed, 0 failed"
