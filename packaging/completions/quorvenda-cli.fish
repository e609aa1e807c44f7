# fish completion for quorvenda-cli
set -l commands watermark verify history help
complete -c quorvenda-cli -f
complete -c quorvenda-cli -n "not __fish_seen_subcommand_from $commands" -l help -d 'Show the usage'
complete -c quorvenda-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'Show the version'
complete -c quorvenda-cli -n "not __fish_seen_subcommand_from $commands" -a watermark -d 'Watermark documents'
complete -c quorvenda-cli -n "not __fish_seen_subcommand_from $commands" -a verify -d 'Read the invisible mark'
complete -c quorvenda-cli -n "not __fish_seen_subcommand_from $commands" -a history -d 'List or clear the history'
complete -c quorvenda-cli -n "not __fish_seen_subcommand_from $commands" -a help -d 'Usage of a command'

complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark verify" -F
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark" -l text -r -d 'Watermark text'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark" -l no-date -d 'Do not append the date'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark" -l mode -x -a 'reinforced legible invisible' -d 'Protection mode'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark" -l no-invisible-mark -d 'Do not add the invisible mark'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark" -l color -x -a '"#1f2937" "#b91c1c" "#1d4ed8" "#15803d" "#ffffff"' -d 'Text colour'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark" -l opacity -x -a '10 20 30 40 50 60 70 80' -d 'Opacity in percent'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark" -l size -x -a 'small medium large' -d 'Text size'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark" -l density -x -a 'loose normal tight' -d 'Tiling density'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark" -l seed -x -d 'Layout seed'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark" -l output-dir -x -a '(__fish_complete_directories)' -d 'Folder of the outputs'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark" -l suffix -x -d 'Added to output names'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark" -l no-history -d 'Do not record the run'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark verify history" -l json -d 'Machine-readable output'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from history" -a 'list clear'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from help" -a 'watermark verify history'
complete -c quorvenda-cli -n "__fish_seen_subcommand_from watermark verify history" -l help -d 'Show the usage of the command'
