# fish completion for quorvenda
complete -c quorvenda -l verify -d 'Open the Verify section'
complete -c quorvenda -l section -x -a 'watermark verify' -d 'Section shown at start'
complete -c quorvenda -l screenshot -r -d 'Render the window into a PNG and exit'
complete -c quorvenda -l size -x -a '1180x780 960x640' -d 'Window size of the screenshot'
complete -c quorvenda -l text -x -d 'Watermark text to start with'
complete -c quorvenda -l process -d 'Apply the watermark before the screenshot'
complete -c quorvenda -l help -d 'Show the usage'
complete -c quorvenda -l version -d 'Show the version'
