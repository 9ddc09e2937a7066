# bash completion for pixanta-measure: its options as its --help lists them, and
# the values of those that take a word.

# Line by line, so that words like b* are never taken for file patterns.
_pixanta_measure_words() {
    mapfile -t COMPREPLY < <(compgen -W "$1" -- "$2")
}

_pixanta_measure() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        --channel)
            _pixanta_measure_words "avg red green blue R G B ExG ExR ExGR r g b nExG GLI NGRDI VARI R/G B/G H S V L* a* b*" "$cur"
            return ;;
        --rule)
            _pixanta_measure_words "canopeo R G B ExG ExR ExGR r g b nExG GLI NGRDI VARI R/G B/G H S V L* a* b*" "$cur"
            return ;;
        --auto|--auto-pooled)
            _pixanta_measure_words "otsu triangle" "$cur"
            return ;;
        --format)
            _pixanta_measure_words "csv tsv jsonl" "$cur"
            return ;;
        --marks-format)
            _pixanta_measure_words "jpg png" "$cur"
            return ;;
        --area-unit)
            _pixanta_measure_words "mm2 cm2 m2 ha km2 in2 ft2 acre" "$cur"
            return ;;
        --nodata)
            _pixanta_measure_words "alpha" "$cur"
            return ;;
        --marks)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        --range|--where|--scale|--known-area|--reference|--reference-area|--rect|--grid|\
        --exclude|--marks-size|-j|--jobs|--shard|--tiles)
            return ;;
    esac
    if [[ $cur == -* ]]; then
        local options
        options=$("${COMP_WORDS[0]}" --help 2>/dev/null | grep -oE -- '(^| )--?[a-z0-9][a-z0-9-]*' | tr -d ' ' | sort -u)
        _pixanta_measure_words "$options" "$cur"
        return
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -o bashdefault -F _pixanta_measure pixanta-measure
