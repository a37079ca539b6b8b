#!/usr/bin/env bash
# Cleans a corpus folder on two "hosts" through GNU parallel and SSH and
# checks that the results are byte-identical to a local run. The hosts are
# two sshd instances on loopback ports, with host keys, client key and
# authorized keys generated into a scratch folder; everything started here
# is stopped again on the way out.
#
# usage: cluster-test.sh PATH/TO/pellucid-cli [CORPUS_DIR]
set -euo pipefail

cli=$(realpath "${1:?usage: cluster-test.sh PATH/TO/pellucid-cli [CORPUS_DIR]}")
here=$(cd "$(dirname "$0")" && pwd)
corpus=${2:-$here/../../shared/corpus}
[[ -d $corpus ]] || corpus=$here/../samples

sshd=$(command -v sshd || echo /usr/sbin/sshd)
for tool in "$sshd" ssh ssh-keygen parallel; do
  if ! command -v "$tool" >/dev/null; then
    echo "cluster-test.sh: skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 0
  fi
done

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT INT TERM HUP

# sshd refuses to start without its privilege separation folder.
[[ -d /run/sshd ]] || mkdir -p -m 0755 /run/sshd

ssh-keygen -q -t ed25519 -N '' -f "$scratch/client_key"
install -m 0600 "$scratch/client_key.pub" "$scratch/authorized_keys"
free_port() {
  "$(command -v /usr/bin/python3 || command -v python3)" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
logins=()
for host in a b; do
  ssh-keygen -q -t ed25519 -N '' -f "$scratch/host_key_$host"
  port=$(free_port)
  cat >"$scratch/sshd_$host.conf" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $scratch/host_key_$host
PidFile $scratch/sshd_$host.pid
AuthorizedKeysFile $scratch/authorized_keys
StrictModes no
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
UsePAM no
CONF
  # -D keeps it in the foreground as a child of this script, -e logs to
  # standard error.
  "$sshd" -D -e -f "$scratch/sshd_$host.conf" 2>"$scratch/sshd_$host.log" &
  pids+=($!)
  logins+=("1/ssh -p $port -i $scratch/client_key -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR -o BatchMode=yes 127.0.0.1")
done
# Wait until both answer.
for login in "${logins[@]}"; do
  ok=0
  for _ in $(seq 50); do
    if ${login#1/} true 2>/dev/null; then ok=1; break; fi
    sleep 0.2
  done
  ((ok)) || { echo "cluster-test.sh: an sshd did not answer" >&2; cat "$scratch"/sshd_*.log >&2; exit 1; }
done

# The documents, copied so that relative names are the same everywhere.
mkdir "$scratch/site" "$scratch/local"
(cd "$corpus" && find . -type f \( -name '*.html' -o -name '*.htm' \) -print0 |
  xargs -0 cp --parents -t "$scratch/site")
count=$(find "$scratch/site" -type f | wc -l)

# Local run: the folder as one batch.
"$cli" clean -q -r --preserve-dirs --ext '<as input>' --output-dir "$scratch/local" "$scratch/site"

# Cluster run: each document goes to a host, is cleaned there in filter mode
# and comes back; the joblog says which host did what.
cd "$scratch/site"
find . -type f -print0 |
  parallel -0 -j2 --sshlogin "${logins[0]}" --sshlogin "${logins[1]}" \
    --workdir ... --transferfile {} --return {}.cleaned --cleanup \
    --joblog "$scratch/joblog" \
    "$cli" clean -q - '<' {} '>' {}.cleaned

fail() { echo "cluster-test.sh: $*" >&2; exit 1; }
returned=$(find . -name '*.cleaned' | wc -l)
((returned == count)) || fail "$returned of $count results came back"
while IFS= read -r -d '' file; do
  cmp -s "$file.cleaned" "$scratch/local/${file#./}" || fail "$file differs from the local run"
done < <(find . -type f ! -name '*.cleaned' -print0)
hosts=$(awk -F'\t' 'NR > 1 { print $2 }' "$scratch/joblog" | sort -u | wc -l)
((hosts == 2)) || fail "the jobs ran on $hosts hosts, not on both"
failed=$(awk -F'\t' 'NR > 1 && $7 != 0' "$scratch/joblog" | wc -l)
((failed == 0)) || fail "$failed jobs failed"
echo "cluster-test.sh: $count documents cleaned on 2 hosts through ssh, identical to the local run"
