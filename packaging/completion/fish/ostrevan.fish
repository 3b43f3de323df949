# Fish completion for ostrevan: the options its --help lists, and world files (*.tsy).
complete -c ostrevan -f
complete -c ostrevan -n 'string match -q -- "-*" (commandline -ct)' \
    -a '(ostrevan --help 2>/dev/null | string match -ar -- "(?<![a-z-])--?[a-z][a-z-]*" | sort -u)'
complete -c ostrevan -n 'not string match -q -- "-*" (commandline -ct)' -a '(__fish_complete_suffix .tsy)'
