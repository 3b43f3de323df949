# Fish completion for vantorel: the options its --help lists, the values they take, and world
# files (*.tsy) or world folders.

# The word the previous option's help line names as its value (N, FILE, FOLDER ...), if any.
function __vantorel_value_of_previous
    set -l previous (commandline -opc)[-1]
    string match -qr -- '^--[a-z-]+$' $previous; or return
    vantorel --help 2>/dev/null | string replace -rf -- "^ *$previous ([A-Z][A-Za-z]*).*" '$1'
end

complete -c vantorel -f
complete -c vantorel -n 'string match -q -- "-*" (commandline -ct)' \
    -a '(vantorel --help 2>/dev/null | string match -ar -- "(?<![a-z-])--?[a-z][a-z-]*" | sort -u)'
complete -c vantorel -n 'test "$(__vantorel_value_of_previous)" = FOLDER' -a '(__fish_complete_directories)'
complete -c vantorel -n 'contains -- (__vantorel_value_of_previous) FILE FLIGHT' -F
complete -c vantorel -n 'test -z "$(__vantorel_value_of_previous)"; and not string match -q -- "-*" (commandline -ct)' \
    -a '(__fish_complete_suffix .tsy)'
