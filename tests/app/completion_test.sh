#!/usr/bin/env bash
# The bash completion of quernmill, run as bash runs it.
#   completion_test.sh COMPLETION_FILE QUERNMILL
set -u
COMPLETION=$1
QUERNMILL=$2
# shellcheck source=/dev/null
source "$COMPLETION"
failures=0

# The replies to the command line typed so far (cursor at its end), one a line.
replies() {
    COMP_LINE=$1
    COMP_POINT=${#1}
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _quernmill quernmill
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {  # line, expected replies (sorted, blank-separated)
    local got
    got=$(replies "$1" | tr '\n' ' ')
    if [[ "${got% }" != "$2" ]]; then
        echo "FAIL: '$1' completes to '${got% }', expected '$2'"
        failures=$((failures + 1))
    fi
}

expect_offers() {  # line, one reply that must be among them
    if ! replies "$1" | grep -qxF -- "$2"; then
        echo "FAIL: '$1' does not offer '$2'"
        failures=$((failures + 1))
    fi
}

if ! complete -p quernmill | grep -q -- "-F _quernmill"; then
    echo "FAIL: no completion registered for quernmill"
    failures=$((failures + 1))
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/job.uld" "$dir/job.log" "$dir/other.ula"

COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
expect "quernmill co" "copy"
expect "quernmill v" "verify"
expect "quernmill copy ta" "tables= target_sqlite="
expect "quernmill script s" "schema= script= sqlite_database= strict_schema="
expect "quernmill check oracle_p" "oracle_password="
expect "quernmill copy load=up" "update upsert"
expect "quernmill script data=" "inserts none sqlldr"
expect "quernmill session=$dir/job." "$dir/job.log $dir/job.uld"
expect "quernmill copy sqlite_database=$dir/o" "$dir/other.ula"
for word in copy plan check verify script session= workspace= --help --version; do
    expect_offers "quernmill " "$word"
done
# A subcommand's names only after it: script has no session=.
expect "quernmill script se" ""
# Without "=" among the word breaks the whole word is replied.
COMP_WORDBREAKS=$' \t\n"\'><;|&(:'
expect "quernmill session=$dir/jo" "session=$dir/job.log session=$dir/job.uld"
expect "quernmill copy load=ap" "load=append"

# Every argument name of --help is offered after its subcommand.
help=$("$QUERNMILL" --help) || { echo "FAIL: quernmill --help"; exit 1; }
section=
while IFS= read -r line; do
    case $line in
    "Copy tables"*) section=copy ;;
    "Migration script"*) section=script ;;
    "Files a run writes"* | "Other"* | "Exit status"*) section=none ;;
    [A-Z]*:) section= ;;
    esac
    [[ $section == none ]] && continue
    if [[ $line =~ ^\ \ ([a-z_]+)= ]]; then
        name=${BASH_REMATCH[1]}=
        found=
        for sub in "" copy plan check verify script; do
            [[ -n $section && $sub != "$section" ]] && continue
            replies "quernmill ${sub:+$sub }${name:0:3}" | grep -qxF -- "$name" && found=1
        done
        [[ -n $found ]] || { echo "FAIL: $name of --help (${section:-run}) is not completed"; failures=$((failures + 1)); }
    fi
done <<<"$help"

if ((failures)); then
    echo "$failures completion check(s) failed"
    exit 1
fi
echo "completion checks passed"
