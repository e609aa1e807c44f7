# bash completion for quorvenda
_quorvenda() {
  local cur prev words cword
  _init_completion || return

  case $prev in
    --section) COMPREPLY=($(compgen -W "watermark verify" -- "$cur")); return ;;
    --size) COMPREPLY=($(compgen -W "1180x780 960x640" -- "$cur")); return ;;
    --screenshot) _filedir png; return ;;
    --color-scheme) COMPREPLY=($(compgen -W "light dark" -- "$cur")); return ;;
    --text) return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--verify --section --screenshot --size --text --process --color-scheme --help --version" -- "$cur"))
  else
    _filedir '@(pdf|PDF|jpg|JPG|jpeg|JPEG|png|PNG|heic|HEIC|heif|HEIF)'
  fi
} &&
  complete -F _quorvenda quorvenda
