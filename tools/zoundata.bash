# zoundata bash completion — made by tools/zoundata-docs.sh from the help
# texts; do not edit.
_zoundata() {
  local cur=${COMP_WORDS[COMP_CWORD]} command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done
  local prev=${COMP_WORDS[COMP_CWORD-1]}
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "dump get set add remove import compact convert check journal journal-show demo --help --version" -- "$cur"))
    return
  fi
  case $prev in
    --to) COMPREPLY=($(compgen -W "ini container" -- "$cur")); return ;;
    --index|--delay) return ;;
  esac
  if [[ $cur == -* ]]; then
    case $command in
      dump) COMPREPLY=($(compgen -W "--help --json --ini --container" -- "$cur")) ;;
      get) COMPREPLY=($(compgen -W "--help --index --json -0 --null --ini --container" -- "$cur")) ;;
      set) COMPREPLY=($(compgen -W "--help --ini --container" -- "$cur")) ;;
      add) COMPREPLY=($(compgen -W "--help --ini --container" -- "$cur")) ;;
      remove) COMPREPLY=($(compgen -W "--help --ini --container" -- "$cur")) ;;
      import) COMPREPLY=($(compgen -W "--help --json --ini --container" -- "$cur")) ;;
      compact) COMPREPLY=($(compgen -W "--help --ini --container" -- "$cur")) ;;
      convert) COMPREPLY=($(compgen -W "--help --to --ini --container" -- "$cur")) ;;
      check) COMPREPLY=($(compgen -W "--help --ini --container" -- "$cur")) ;;
      journal) COMPREPLY=($(compgen -W "--help --delay" -- "$cur")) ;;
      journal-show) COMPREPLY=($(compgen -W "--help --json --ini" -- "$cur")) ;;
      demo) COMPREPLY=($(compgen -W "--help" -- "$cur")) ;;
    esac
    return
  fi
  # KIND follows FILE in get, set, add and remove.
  case $command in
    get|set|add|remove)
      local n=0
      for ((i = i + 1; i < COMP_CWORD; i++)); do [[ ${COMP_WORDS[i]} == -* ]] || n=$((n + 1)); done
      if ((n == 1)); then
        COMPREPLY=($(compgen -W "int string int-list string-list" -- "$cur"))
        return
      fi
      ;;
  esac
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _zoundata zoundata
