# Sourced by the scripts that run kdel: a throw-away folder with keys, a user of its own and a kiv-serve.
# Everything that it starts or makes is gone when the calling script ends.

bin=${KIV_BIN:-$PWD/build/release/bin}
trial=$(mktemp -d "${TRIAL_PARENT:-${TMPDIR:-/tmp}}/kdel-trial-XXXXXX")
servers=()

end_trial() {
    if ((${#servers[@]})); then
        kill "${servers[@]}" 2>/dev/null || true
        wait "${servers[@]}" 2>/dev/null || true
    fi
    rm -rf "$trial"
}
trap end_trial EXIT

mkdir -p "$trial/served" "$trial/home/.kiv" "$trial/work"
for key in "$trial/host.key" "$trial/home/.kiv/id_rsa"; do
    openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$key"
    openssl pkey -in "$key" -pubout -out "$key.pub"
done

# kdel takes the home directory from the user database, not from HOME. A database of its own keeps it away from the
# real ~/.kiv: run it as `env "${as_alice[@]}" kdel ...`.
echo "alice:x:$(id -u):$(id -g)::$trial/home:/bin/sh" >"$trial/passwd"
echo "alice:x:$(id -g):" >"$trial/group"
as_alice=(LD_PRELOAD=libnss_wrapper.so "NSS_WRAPPER_PASSWD=$trial/passwd" "NSS_WRAPPER_GROUP=$trial/group")

# Alice knows the server's key, as she would have it from its administrator.
echo "127.0.0.1 kiv-rsa $(openssl rsa -in "$trial/host.key" -RSAPublicKey_out -outform DER 2>/dev/null | base64 -w0)" \
    >"$trial/home/.kiv/known_hosts"

# start_server [OPTION...]: serves $trial/served to alice, and sets $port.
start_server() {
    local announcement=$trial/listening.${#servers[@]}
    mkfifo "$announcement"
    "$bin/kiv-serve" --root="$trial/served" --host-key="$trial/host.key" --user=alice \
        --authorized-keys="$trial/home/.kiv/id_rsa.pub" "$@" >"$announcement" 2>>"$trial/server.log" &
    servers+=($!)
    if ! read -r port <"$announcement"; then
        cat "$trial/server.log" >&2
        return 1
    fi
    port=${port##*:}
}
