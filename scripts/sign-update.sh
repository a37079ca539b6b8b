#!/bin/sh
# Signs a release file for the program's update check, and prints the lines
# of update_info.ini that describe it.
#
#   scripts/sign-update.sh --new-key PRIVATE.pem PUBLIC.pem
#       makes an Ed25519 key pair; the public half goes into the program
#       (share/update-signing-key.pem, or the setting PublicKeyFile).
#   scripts/sign-update.sh PRIVATE.pem FILE
#       writes FILE.sig (the detached signature that the program fetches
#       from the file's address + ".sig") and prints InstallFileSize and
#       InstallFileCRC for the description file.
# Needs the OpenSSL command line (1.1.1 or later).
set -eu

if [ "${1:-}" = "--new-key" ]; then
  [ $# -eq 3 ] || { echo "usage: $0 --new-key PRIVATE.pem PUBLIC.pem" >&2; exit 2; }
  (umask 077 && openssl genpkey -algorithm ed25519 -out "$2")
  openssl pkey -in "$2" -pubout -out "$3"
  exit 0
fi
[ $# -eq 2 ] || { echo "usage: $0 PRIVATE.pem FILE | --new-key PRIVATE.pem PUBLIC.pem" >&2; exit 2; }
key=$1
file=$2
[ -f "$file" ] || { echo "$0: $file does not exist" >&2; exit 1; }
openssl pkeyutl -sign -inkey "$key" -rawin -in "$file" -out "$file.sig"
size=$(wc -c <"$file" | tr -d ' ')
# gzip ends its output with the CRC-32 of the input (little-endian).
crc=$(gzip -c <"$file" | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' \n')
echo "InstallFileSize=$size"
echo "InstallFileCRC=0x$crc"
