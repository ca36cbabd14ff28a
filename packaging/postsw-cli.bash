# bash completion for postsw-cli: its commands, each command's options, the values of the
# options that take a word, the folders and files of notices, database files and output files.
#
# A new command goes into _postsw_cli_commands, its options into _postsw_cli_options and what
# its arguments are into _postsw_cli_arguments; an option that takes a value, into
# _postsw_cli_value. tst_clidocs checks these lists against postsw-cli --help.

_postsw_cli_commands="post watch export find report login makedb copy where"

# The options of a command; of the program itself for "".
_postsw_cli_options() {
    case $1 in
        "") echo "--database --help -h --version" ;;
        post) echo "--database --dry-run --json --quiet --progress --ca-file --retry-failed --mark-read --move-to --help -h" ;;
        watch) echo "--database --settle --rescan --json --quiet --progress --ca-file --retry-failed --mark-read --move-to --help -h" ;;
        export) echo "--database --format --bom --output --help -h" ;;
        find) echo "--database --format --help -h" ;;
        report) echo "--database --by --format --help -h" ;;
        where) echo "--database --help -h" ;;
        *) echo "--help -h" ;;
    esac
}

# What follows option $2 of command $1: words, or @database, @file, @anything.
# Fails for an option that takes no value.
_postsw_cli_value() {
    case $1:$2 in
        *:--database) echo @database ;;
        export:--format) echo "csv json" ;;
        find:--format | report:--format) echo "text csv json" ;;
        report:--by) echo "program country" ;;
        export:--output | post:--ca-file | watch:--ca-file) echo @file ;;
        post:--move-to | watch:--move-to) echo @anything ;;
        watch:--settle | watch:--rescan) echo @anything ;;
        *) return 1 ;;
    esac
}

# What the arguments of command $1 are.
_postsw_cli_arguments() {
    case $1 in
        # A folder, a Maildir, an mbox file; an IMAP mailbox's URI is typed.
        post | watch) echo @file ;;
        makedb | copy) echo @database ;;
        *) echo @anything ;;
    esac
}

_postsw_cli_complete() {
    local kind=$1 cur=$2
    case $kind in
        @database)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.mdb' -- "$cur")
            ;;
        @file)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            ;;
        @anything) COMPREPLY=() ;;
        *) mapfile -t COMPREPLY < <(compgen -W "$kind" -- "$cur") ;;
    esac
}

_postsw_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local command="" word i
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == -* ]]; then
            # The value of an option is no command.
            _postsw_cli_value "$command" "$word" >/dev/null && ((i++))
        elif [[ -z $command ]]; then
            command=$word
        fi
    done
    local value
    if ((COMP_CWORD > 1)) && value=$(_postsw_cli_value "$command" "$prev"); then
        _postsw_cli_complete "$value" "$cur"
    elif [[ $cur == -* ]]; then
        _postsw_cli_complete "$(_postsw_cli_options "$command")" "$cur"
    elif [[ -z $command ]]; then
        _postsw_cli_complete "$_postsw_cli_commands" "$cur"
    else
        _postsw_cli_complete "$(_postsw_cli_arguments "$command")" "$cur"
    fi
}

complete -F _postsw_cli postsw-cli
