# Shell functions for Flaschomat's stock file, "daten.dat": 16 bytes, two
# little-endian IEEE 754 doubles, the bottles left and then the count right
# after the last purchase (the 100 % mark of the bar).
# Source this file; expect_stock needs fail from scripts/headless.sh.

# write_doubles NUMBER...: the numbers as little-endian doubles, on stdout.
write_doubles() {
    perl -we 'use warnings FATAL => "all"; print pack("d<*", @ARGV)' -- "$@"
}

# write_stock FILE BOTTLES FULL: a stock of BOTTLES bottles whose bar is full
# at FULL.
write_stock() {
    write_doubles "$2" "$3" >"$1"
}

# The tests name a stock file in words: "" for no file at all, "BOTTLES FULL"
# for a stock file, "BOTTLES FULL NUMBER..." for one that goes on with more
# doubles, "BOTTLES FULL first:N" for only its first N bytes, and "-> TARGET"
# for a symbolic link to TARGET.

# make_stock_file FILE STOCK: writes the file that STOCK names, or removes FILE
# for "".
make_stock_file() {
    local file=$1 words word
    read -ra words <<<"$2"
    rm -f "$file"
    [ "${#words[@]}" -gt 0 ] || return 0
    if [ "${words[0]}" = "->" ]; then
        ln -s "${2#-> }" "$file"
        return
    fi
    [ "${#words[@]}" -ge 2 ] || {
        echo "make_stock_file: \"$2\" names no stock" >&2
        return 2
    }
    write_stock "$file" "${words[0]}" "${words[1]}"
    for word in "${words[@]:2}"; do
        case "$word" in
        first:*) truncate -s "${word#first:}" "$file" ;;
        *) write_doubles "$word" >>"$file" ;;
        esac
    done
}

# expect_stock FILE STOCK: fails unless FILE is the file that STOCK names.
expect_stock() {
    local file=$1 expected same=0
    if [ -z "$2" ]; then
        [ ! -e "$file" ] || fail "$file was written, but no stock file was expected"
        return 0
    fi
    if [[ "$2" == "-> "* ]]; then
        [ -L "$file" ] && [ "$(readlink "$file")" = "${2#-> }" ] ||
            fail "$(basename "$file") is no longer a link to ${2#-> }"
        return 0
    fi
    [ -f "$file" ] || fail "no $(basename "$file") was written"
    expected=$(mktemp)
    make_stock_file "$expected" "$2"
    cmp -s "$file" "$expected" || same=$?
    rm -f "$expected"
    [ "$same" -eq 0 ] || fail "$(basename "$file") holds $(stat -c %s "$file") bytes," \
        "[$(od -An -v -tx1 "$file" | xargs)], as doubles: $(read_doubles "$file");" \
        "expected the stock [$2]"
}

# read_doubles FILE: the little-endian doubles in FILE, for messages.
read_doubles() {
    perl -we 'local $/; print join(" ", unpack("d<*", <STDIN>))' <"$1"
}
