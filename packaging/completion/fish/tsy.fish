# Fish completion for tsy: its commands, then each command's operands: a world (a world file or
# a folder), a folder world, or a world file to write.

# How many operands follow the command so far.
function __tsy_operands
    math (count (commandline -opc)) - 2
end

complete -c tsy -f
complete -c tsy -n __fish_use_subcommand -a 'info pack unpack help'
complete -c tsy -l help -s h -d 'show the help'
complete -c tsy -n __fish_use_subcommand -l version -d 'show the version'
complete -c tsy -n '__fish_seen_subcommand_from info; and test (__tsy_operands) -eq 0' -a '(__fish_complete_suffix .tsy)'
complete -c tsy -n '__fish_seen_subcommand_from pack; and test (__tsy_operands) -eq 0' -a '(__fish_complete_directories)'
complete -c tsy -n '__fish_seen_subcommand_from pack; and test (__tsy_operands) -eq 1' -a '(__fish_complete_suffix .tsy)'
complete -c tsy -n '__fish_seen_subcommand_from unpack; and test (__tsy_operands) -eq 0' -a '(__fish_complete_suffix .tsy)'
complete -c tsy -n '__fish_seen_subcommand_from unpack; and test (__tsy_operands) -eq 1' -a '(__fish_complete_directories)'
