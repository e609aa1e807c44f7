# bash completion for quorvenda-cli
_quorvenda_cli() {
  local cur prev words cword
  _init_completion || return

  local commands="watermark verify history help"
  local documents='@(pdf|PDF|jpg|JPG|jpeg|JPEG|png|PNG|heic|HEIC|heif|HEIF)'
  if [[ $cword -eq 1 ]]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi

  case ${words[1]} in
    watermark)
      case $prev in
        --mode) COMPREPLY=($(compgen -W "reinforced legible invisible" -- "$cur")); return ;;
        --size) COMPREPLY=($(compgen -W "small medium large" -- "$cur")); return ;;
        --density) COMPREPLY=($(compgen -W "loose normal tight" -- "$cur")); return ;;
        --color) COMPREPLY=($(compgen -W "'#1f2937' '#b91c1c' '#1d4ed8' '#15803d' '#ffffff'" -- "$cur")); return ;;
        --opacity) COMPREPLY=($(compgen -W "10 20 30 40 50 60 70 80" -- "$cur")); return ;;
        --output-dir) _filedir -d; return ;;
        --text | --seed | --suffix) return ;;
      esac
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--text --no-date --mode --no-invisible-mark --color --opacity --size
          --density --seed --output-dir --suffix --no-history --json --help" -- "$cur"))
      else
        _filedir "$documents"
      fi
      ;;
    verify)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--json --help" -- "$cur"))
      else
        _filedir "$documents"
      fi
      ;;
    history)
      COMPREPLY=($(compgen -W "list clear --json --help" -- "$cur"))
      ;;
    help)
      [[ $cword -eq 2 ]] && COMPREPLY=($(compgen -W "watermark verify history" -- "$cur"))
      ;;
  esac
} &&
  complete -F _quorvenda_cli quorvenda-cli
