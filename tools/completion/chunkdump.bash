# bash completion for chunkdump: its options anywhere, chunk files otherwise.
_chunkdump() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local options='--help --version --json --html --verify --extract --tree --force -o --preview-limit
                 --page-limit --'
  case $prev in
    --extract)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    -o)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --preview-limit | --page-limit) return ;;
  esac
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && break
  done
  if ((i == COMP_CWORD)) && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}
complete -o filenames -F _chunkdump chunkdump
