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
    COMPREPLY=($(compgen -W "dump get list set add remove apply import compact convert check journal journal-show demo --help --version" -- "$cur"))
    return
  fi
  case $prev in
    --to) COMPREPLY=($(compgen -W "ini container" -- "$cur")); return ;;
    --kind) COMPREPLY=($(compgen -W "int string int-list string-list" -- "$cur")); return ;;
    --index|--delay|--wait|--default) return ;;
  esac
  if [[ $cur == -* ]]; then
    case $command in
      dump) COMPREPLY=($(compgen -W "--help --json --ini --container" -- "$cur")) ;;
      get) COMPREPLY=($(compgen -W "--help --index --default --json -0 --null --ini --container" -- "$cur")) ;;
      list) COMPREPLY=($(compgen -W "--help --kind --json -0 --null --ini --container" -- "$cur")) ;;
      set) COMPREPLY=($(compgen -W "--help --ini --container --parents --wait" -- "$cur")) ;;
      add) COMPREPLY=($(compgen -W "--help --ini --container --parents --wait" -- "$cur")) ;;
      remove) COMPREPLY=($(compgen -W "--help --missing-ok --ini --container --wait" -- "$cur")) ;;
      apply) COMPREPLY=($(compgen -W "--help --missing-ok --ini --container --parents --wait" -- "$cur")) ;;
      import) COMPREPLY=($(compgen -W "--help --json --ini --container --parents --wait" -- "$cur")) ;;
      compact) COMPREPLY=($(compgen -W "--help --ini --container --wait" -- "$cur")) ;;
      convert) COMPREPLY=($(compgen -W "--help --to --parents --ini --container" -- "$cur")) ;;
      check) COMPREPLY=($(compgen -W "--help --ini --container" -- "$cur")) ;;
      journal) COMPREPLY=($(compgen -W "--help --delay --parents" -- "$cur")) ;;
      journal-show) COMPREPLY=($(compgen -W "--help --json --ini" -- "$cur")) ;;
      demo) COMPREPLY=($(compgen -W "--help" -- "$cur")) ;;
    esac
    return
  fi
  # KIND follows FILE in get, set, add and remove, and a NAME KIND: the
  # names of that kind in FILE, as zoundata list prints them.
  case $command in
    get|set|add|remove)
      local n=0 mark="" file="" kind="" name
      for ((i = i + 1; i < COMP_CWORD; i++)); do
        case $mark${COMP_WORDS[i]} in
          --) mark=yes; continue ;;
          --index|--delay|--wait|--default|--kind|--to) ((i++)); continue ;;
          -?*) continue ;;
        esac
        n=$((n + 1))
        ((n == 1)) && file=${COMP_WORDS[i]}
        ((n == 2)) && kind=${COMP_WORDS[i]}
      done
      if ((n == 1)); then
        COMPREPLY=($(compgen -W "int string int-list string-list" -- "$cur"))
        return
      fi
      COMPREPLY=()
      # A NAME: the one word of get, every word of remove, each first of a
      # pair of set, the first of add; the other words are VALUEs.
      case $command:$n in
        get:2|add:2|remove:*) ;;
        set:*) ((n % 2 == 0)) || return ;;
        *) return ;;
      esac
      while IFS= read -r -d '' name; do
        [[ $name == "$cur"* ]] && COMPREPLY+=("$name")
      done < <("${COMP_WORDS[0]}" list "$file" --kind "$kind" -0 2>/dev/null)
      return
      ;;
  esac
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _zoundata zoundata
