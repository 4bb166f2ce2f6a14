# bash completion for chunkc. Options go only before the script; after the
# script (or --) every word is part of the script's path.
_chunkc() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local options='--help --version --depfile --sourcedir --outdir --jobs --list-inputs
                 --list-outputs --watch --watch-delay --keep-on-error --index --quiet
                 --header --scan --scan-chunk --scan-output --no-warnings --warnings-as-errors
                 --max-messages --'
  case $prev in
    --depfile | --header | --scan-chunk | --scan-output)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --sourcedir | --outdir | --scan)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    --jobs | --watch-delay | --max-messages) return ;;
  esac
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --depfile | --sourcedir | --outdir | --jobs | --watch-delay | --max-messages | --header | \
        --scan | --scan-chunk | --scan-output) ((i++)) ;;
      --help | --version) return ;;
      --* ) [[ ${COMP_WORDS[i]} == -- ]] && break ;;
      *) break ;;
    esac
  done
  if ((i == COMP_CWORD)) && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}
complete -o filenames -F _chunkc chunkc
