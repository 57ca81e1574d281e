#!/usr/bin/env bash
# Fails each system call that the program makes, one occurrence at a time and
# with each error that the call can give in life (strace -e inject), and
# checks that every run ends in exactly one of the ways that a run may end:
# the clean run's dump and status 0, or the right report, status 1, and the
# files as the failure rules leave them (the earlier dump as it was, the
# dump's first whole 128-byte blocks, or the whole dump when only its close
# failed). Our own fault injection fails the program's calls; this reaches
# the calls that glibc makes on its behalf too (the locale's files, iconv's
# modules, malloc's mappings).
#
# Three locales: C.UTF-8, and ISO-8859-1 (en_US) held in each of the two
# ways that glibc holds locales: in a folder on LOCPATH, and in the system
# archive. The archive is a private copy of /usr/lib/locale, bind-mounted in
# a mount namespace of its own; the machine's own archive is never changed.
#
#   bash .ci/syscall-sweep.sh [BUILD_DIR]        (default: build)
#
# BUILD_DIR holds the built program and the table generator
# (cmake --workflow --preset default). Needs strace, localedef and the
# en_US and ISO-8859-1 sources (package locales), unshare and mount
# (util-linux), and root or unprivileged user namespaces. Prints a summary
# and every finding; exits 1 on any finding.
set -euo pipefail
export LC_ALL=C  # the script's own text handling is by bytes

readonly kSentinel='the dump of an earlier run, to be left as it was'
readonly kModule=actionname2txt
# About 68 KB of input, read in two calls (the input is read 64 KiB at a
# time), and a dump of 853 blocks of 128 bytes; one in ten commands is
# non-ASCII (cafe with an e acute, CJK, Cyrillic), so the charset shows.
readonly kActions=600

# ---------------------------------------------------------------------------
# What is injected where. The class of an occurrence is the file or the
# resource that the call works on, read from the clean run's trace.

# The errors that each call can give in life on the class's file. EINTR is
# given only to the calls whose code retries it or takes it as done (the
# input's read, the dump's lock, write and close): the program installs no
# signal handler, so no call of this program is ever interrupted in life.
errors_for() {  # CLASS CALL
  case "$1 $2" in
    "input openat") echo ENOENT EACCES EPERM EMFILE ENFILE ENOMEM ;;
    "input newfstatat") echo EIO ENOMEM ;;
    "input read") echo EIO ENOMEM EINTR ;;
    "input close") echo EIO EINTR ;;
    "dump openat") echo EACCES EPERM EROFS ETXTBSY ENOSPC EDQUOT EMFILE ENFILE ENOMEM EIO ;;
    "dump flock") echo EAGAIN ENOLCK EINTR ;;
    "dump newfstatat") echo EIO ENOMEM ;;
    "dump ftruncate") echo EIO EPERM ;;
    "dump write") echo ENOSPC EDQUOT EFBIG EIO EINTR ;;
    "dump close") echo EIO ENOSPC EDQUOT EINTR ;;
    "ctype openat" | "messages openat" | "alias openat" | "gconv-list openat" | "gconv-module openat")
      echo ENOENT EACCES EMFILE ENFILE ENOMEM ;;
    *" newfstatat") echo EIO ENOMEM ;;
    *" read" | *" pread64") echo EIO ;;
    *" close") echo EIO ;;
    "memory mmap") echo ENOMEM ;;
    "gconv-module mmap") echo ENOMEM EACCES EPERM ENODEV ;;
    *" mmap") echo ENOMEM ENODEV ;;
    "gconv-module mprotect") echo ENOMEM EACCES ;;
    "memory munmap") echo ENOMEM ;;
    "memory madvise") echo EINVAL ENOMEM EAGAIN ;;
    "random getrandom") echo EAGAIN ENOSYS ;;
  esac
}

# Calls left out wherever they occur: no kernel gives such a failure.
left_out_reason() {  # CALL
  case $1 in
    brk) echo "the kernel's brk never fails: it returns the old break, which strace cannot inject; an injected -ENOMEM is read as an address" ;;
    futex) echo "a wake of a valid futex cannot fail; glibc aborts on a futex error by design" ;;
    exit_group) echo "exit_group never returns" ;;
    rt_sigaction) echo "with a valid signal and handler, as the program passes them, the kernel cannot refuse it" ;;
    *) return 1 ;;
  esac
}

# The outcomes that are right for ERRNO on CALL of CLASS, into the array
# outcomes: "clean" (the clean run's dump), "ascii" (the dump with every
# non-ASCII character as ?), or
# "report|KIND|MESSAGE" (with the files as the occurrence's place allows).
accepted_outcomes() {  # DIR CLASS CALL ERRNO
  local input="$1/cwd/actionname-e.dat" class=$2 call=$3 error=$4
  outcomes=()
  # Memory that runs out at any point may end the run with EOutOfMemory.
  [[ $error == ENOMEM ]] && outcomes+=("report|EOutOfMemory|Out of memory")
  case $class in
    input)
      case $call in
        openat) strerror "$error"; outcomes+=("report|EFOpenError|Cannot open file \"$input\". $words") ;;
        # The check for a directory may pass a failed fstat by: a directory
        # would fail at its first read.
        newfstatat)
          strerror "$error"
          outcomes+=(clean "report|EFOpenError|Cannot open file \"$input\". $words")
          ;;
        read)
          if [[ $error == EINTR ]]; then
            outcomes+=(clean)
          else
            io_words "$error"
            outcomes+=("report|EInOutError|$words")
          fi
          ;;
        close) outcomes+=(clean) ;;  # the table is read by then
      esac ;;
    dump)
      io_words "$error"
      case $call:$error in
        flock:EAGAIN) outcomes+=("report|EInOutError|I/O error 32") ;;  # kIoSharingViolation: held by another run
        flock:ENOLCK) outcomes+=(clean) ;;  # a file system without locks: written unlocked
        *:EINTR) outcomes+=(clean) ;;
        # A file whose kind cannot be told (kIoUnknownHandleKind), or the system's own code.
        newfstatat:*) outcomes+=("report|EInOutError|I/O error 105" "report|EInOutError|$words") ;;
        *) outcomes+=("report|EInOutError|$words") ;;
      esac ;;
    ctype)
      outcomes+=(clean)
      # Each locale file here is sound, and each failure is injected once:
      # glibc, which never tries a file again once its load failed, loses
      # the locale, and the file is whole again when the program looks at it
      # (as it is after a lack of memory that has passed), so the run ends in
      # the report, whatever the error. A file that cannot be used for good
      # leaves the C locale: the end-to-end tests try each such file. glibc
      # ignores the close.
      [[ $error != ENOMEM && $call != close ]] && outcomes+=("report|EOutOfMemory|Out of memory")
      ;;
    # The messages only word an open failure, English in every locale here;
    # the name en_US is no alias; a mapping that malloc cannot get it takes
    # from the break; advice and randomness have their fallbacks.
    messages | alias | memory | random) outcomes+=(clean) ;;
    gconv-list | gconv-module)
      outcomes+=(clean)
      # The converter is not there: a module list or a module that cannot be
      # used for any reason but a lack of memory leaves iconv without the
      # set, and a set that iconv does not know writes ASCII and ? for the
      # rest.
      [[ $error != ENOMEM ]] && outcomes+=(ascii)
      ;;
  esac
  return 0
}

# The dump's error words for ERRNO, mapped onto the program's I/O codes
# (src/util/io_code.h), into words.
io_words() {  # ERRNO
  case $1 in
    EMFILE | ENFILE) words="Too many open files" ;;                # kIoTooManyOpenFiles
    EACCES | EPERM | EROFS | ETXTBSY) words="File access denied" ;;  # kIoAccessDenied
    ENOMEM) words="I/O error 8" ;;                                   # kIoNotEnoughMemory
    EIO) words="I/O error 29" ;;                                     # kIoWriteFault
    ENOSPC | EDQUOT | EFBIG) words="Disk full" ;;                    # kIoDiskFull
    *) words="(no words for $1)" ;;
  esac
}

# glibc's English words for ERRNO, into words.
strerror() {  # ERRNO
  case $1 in
    ENOENT) words="No such file or directory" ;;
    EACCES) words="Permission denied" ;;
    EPERM) words="Operation not permitted" ;;
    EMFILE) words="Too many open files" ;;
    ENFILE) words="Too many open files in system" ;;
    ENOMEM) words="Cannot allocate memory" ;;
    EIO) words="Input/output error" ;;
    *) words="(no words for $1)" ;;
  esac
}

# ---------------------------------------------------------------------------
# Runs. Each injected run traces only the call that it fails, and a worker
# takes a batch of runs in one directory, forking little: the runs are many.

die() { echo "syscall-sweep: $*" >&2; exit 2; }

# A fresh run directory: cwd/ holds the input and an earlier dump.
fresh_run_dir() {  # DIR
  rm -rf "$1/cwd"
  mkdir -p "$1/cwd"
  cp "$work/actionname-e.dat" "$1/cwd/"
  printf '%s\n' "$kSentinel" >"$1/cwd/actionname-e.txt"
}

# Runs COMMAND... in DIR/cwd with LOCALE's environment only, stdout and
# stderr to DIR/out and DIR/err; the exit status goes to run_status.
run_in() {  # DIR LOCALE COMMAND...
  local dir=$1 locale_env
  mapfile -t locale_env <"$work/$2/env"
  shift 2
  run_status=0
  (cd "$dir/cwd" && exec timeout -k 5 120 env -i PATH=/usr/bin:/bin "${locale_env[@]}" \
    "$@" >"$dir/out" 2>"$dir/err") || run_status=$?
}

# Plans a locale's runs from its clean trace (strace -f -k -yy): one line a
# system call, "PHASE CALL N CLASS PLACE". PHASE is "loader" up to the first
# call with a frame of the program on its stack: the dynamic loader's own
# work and the C library's start-up, whose failures the loader reports
# before any of the program's code runs, so no program can answer them; it
# is "program" from there on. N counts the call's occurrences from the
# start, as strace's when= does. PLACE is where the occurrence stands for
# the dump: "earlier" up to the dump's cut to zero length, "blocks:W" after
# W of its writes, "whole" from its close on.
plan_from_trace() {  # TRACE PROGRAM
  awk -v program="$2" '
    function classify(path) {
      if (path ~ /(^|\/)actionname-e\.dat$/) return "input"
      if (path ~ /(^|\/)actionname-e\.txt$/) return "dump"
      if (path ~ /\/LC_MESSAGES/) return "messages"
      if (path ~ /\/locale-archive$/ || path ~ /\/LC_CTYPE$/) return "ctype"
      if (path ~ /\/locale\.alias$/) return "alias"
      if (path ~ /\/gconv\/gconv-modules/) return "gconv-list"
      if (path ~ /\/gconv\/[^\/]*\.so$/) return "gconv-module"
      return "unknown:" path
    }
    function finish(  class, place, path) {
      if (call == "") return
      if (!in_program && program_frame) in_program = 1
      ++count[call]
      class = "none"
      if (call == "openat" || call == "open") {
        match(line, /"[^"]*"/)
        class = classify(substr(line, RSTART + 1, RLENGTH - 2))
        if (line ~ /= [0-9]+</) opened = class
      } else if (call == "mmap" && line ~ /MAP_ANONYMOUS/) {
        class = "memory"
      } else if (match(line, /[0-9]+<[^>]*>/)) {
        path = substr(line, RSTART, RLENGTH)
        sub(/^[0-9]+</, "", path)
        class = classify(substr(path, 1, length(path) - 1))
      } else if (call == "munmap" || call == "madvise") {
        class = "memory"
      } else if (call == "mprotect") {
        class = opened == "gconv-module" ? "gconv-module" : "unknown:mprotect"
      } else if (call == "getrandom") {
        class = "random"
      }
      if (!truncated) place = "earlier"
      else if (closed || (class == "dump" && call == "close")) place = "whole"
      else place = "blocks:" (writes + 0)
      if (class == "dump" && call == "ftruncate") truncated = 1
      if (class == "dump" && call == "write") ++writes
      if (class == "dump" && call == "close") closed = 1
      print (in_program ? "program" : "loader"), call, count[call], class, place
      call = ""
    }
    /^[0-9]+ +[a-z0-9_]+\(/ {
      finish()
      line = $0
      sub(/^[0-9]+ +/, "", line)
      call = substr(line, 1, index(line, "(") - 1)
      program_frame = 0
      next
    }
    /^ > / { if (index($0, " > " program "(") == 1) program_frame = 1 }
    END { finish() }
  ' "$1"
}

# A clean traced run of a locale, checked, and its planned runs, one a line:
# "ORDER LOCALE CALL N ERRNO CLASS PLACE". UTF8 is 1 where the locale writes
# UTF-8; PROOF is a text that the clean trace must hold (where the locale
# was loaded from), or empty; the rest is the locale's environment.
prepare_locale() {  # LOCALE UTF8 PROOF VAR=VALUE...
  local locale=$1 utf8=$2 proof=$3
  shift 3
  local dir=$work/$locale
  mkdir -p "$dir"
  printf '%s\n' "$@" >"$dir/env"
  echo "$utf8" >"$dir/utf8"

  fresh_run_dir "$dir/clean"
  run_in "$dir/clean" "$locale" strace -f -k -yy -o "$dir/clean.trace" "$program"
  [[ $run_status == 0 && ! -s $dir/clean/out && ! -s $dir/clean/err ]] ||
    die "$locale: the clean traced run failed (status $run_status): $(cat "$dir/clean/err")"
  cp "$dir/clean/cwd/actionname-e.txt" "$dir/clean.txt"
  fresh_run_dir "$dir/plain"
  run_in "$dir/plain" "$locale" "$program"
  if [[ $run_status != 0 ]] || ! cmp -s "$dir/plain/cwd/actionname-e.txt" "$dir/clean.txt"; then
    die "$locale: the run without strace differs from the traced one"
  fi
  [[ -z $proof ]] || grep -qF -- "$proof" "$dir/clean.trace" ||
    die "$locale: the clean trace does not hold '$proof': the locale came from elsewhere"
  if [[ $utf8 == 1 ]]; then
    cp "$dir/clean.txt" "$work/c-locale.txt"
    # Each UTF-8 sequence stands for one character (the table has no
    # surrogates and no 8-bit bytes in its other texts).
    sed 's/[\xc0-\xff][\x80-\xbf]*/?/g' "$dir/clean.txt" >"$work/ascii.txt"
  else
    cmp -s "$dir/clean.txt" "$work/c-locale.txt" && die "$locale: the dump is the C locale's"
    grep -q $'caf\xe9' "$dir/clean.txt" || die "$locale: the dump holds no Latin-1 e acute"
  fi

  plan_from_trace "$dir/clean.trace" "$program" >"$dir/plan"
  : >"$dir/jobs"
  : >"$dir/left-out"
  local phase call n class place error errors reason order=0
  while read -r phase call n class place; do
    ((++order))
    [[ $phase == program ]] || continue
    if reason=$(left_out_reason "$call"); then
      echo "$call: $reason" >>"$dir/left-out"
      continue
    fi
    errors=$(errors_for "$class" "$call")
    if [[ -z $errors ]]; then
      printf 'UNPLANNED %s: %s #%s on %s: the script lists no errors for it\n' \
        "$locale" "$call" "$n" "$class" >"$work/findings/$locale.$call.$n.unplanned"
      continue
    fi
    for error in $errors; do
      echo "$order $locale $call $n $error $class $place" >>"$dir/jobs"
    done
  done <"$dir/plan"
}

# Runs the planned runs of LOCALE... in parallel; a line "LOCALE VERDICT"
# for each goes to VERDICTS. Late occurrences cost the most (every traced
# call stops the program): they go first, so that the workers end together.
# Each worker keeps to one processor, with its strace and program: a stop
# and its restart then switch on one processor instead of waking another.
run_jobs() {  # VERDICTS LOCALE...
  local verdicts=$1 locale
  shift
  for locale in "$@"; do cat "$work/$locale/jobs"; done | sort -k1,1nr | cut -d' ' -f2- |
    xargs -P "${#processors[@]}" --process-slot-var=SWEEP_SLOT -L 16 bash "$script" --run "$work" \
      >"$verdicts" || die "a worker failed: $(tail -1 "$verdicts")"
}

# The processors that this process may run on, one a line.
allowed_processors() {
  local range
  for range in $(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' ' '); do
    seq "${range%-*}" "${range#*-}"
  done
}

# A worker: runs and judges each group of six arguments in one directory.
run_batch() {  # (LOCALE CALL N ERRNO CLASS PLACE)...
  shopt -s nullglob dotglob
  taskset -cp "${processors[SWEEP_SLOT]}" $$ >/dev/null
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  fresh_run_dir "$dir"
  while (($# >= 6)); do
    run_one "$dir" "$@"
    shift 6
  done
  rm -rf "$dir"
}

# One injected run in DIR, judged; prints "LOCALE ok" or "LOCALE finding"
# and writes each finding out.
run_one() {  # DIR LOCALE CALL N ERRNO CLASS PLACE
  local dir=$1 locale=$2 call=$3 n=$4 error=$5 class=$6 place=$7
  printf '%s\n' "$kSentinel" >"$dir/cwd/actionname-e.txt"
  # -Z: only the failed calls are written, the injected one among them.
  run_in "$dir" "$locale" strace -f --seccomp-bpf -Z -e trace="$call" -o "$dir/trace" \
    -e inject="$call:error=$error:when=$n" "$program"
  local trace="" outcome verdict=finding
  IFS= read -r -d '' trace <"$dir/trace" || true
  if [[ $trace == *"(INJECTED)"* && $trace != *"(INJECTED)"*"(INJECTED)"* ]] &&
    files_are_the_two "$dir"; then
    accepted_outcomes "$dir" "$class" "$call" "$error"
    for outcome in "${outcomes[@]}"; do
      if outcome_matches "$dir" "$outcome" "$locale" "$place"; then
        verdict=ok
        break
      fi
    done
  fi
  if [[ $verdict == finding ]]; then
    describe_finding "$dir" "$locale" "$call" "$n" "$error" "$class" "$place" \
      >"$work/findings/$locale.$call.$n.$error"
    fresh_run_dir "$dir"
  fi
  echo "$locale $verdict"
}

# Whether DIR/cwd holds the input, unchanged, and the dump, and nothing else.
files_are_the_two() {  # DIR
  local files=("$1"/cwd/*)
  [[ ${#files[@]} == 2 && ${files[0]} == */actionname-e.dat && ${files[1]} == */actionname-e.txt ]] &&
    cmp -s "$1/cwd/actionname-e.dat" "$work/actionname-e.dat"
}

# Whether the run in DIR ended as OUTCOME says.
outcome_matches() {  # DIR OUTCOME LOCALE PLACE
  local dir=$1 outcome=$2 locale=$3 place=$4 utf8
  [[ ! -s $dir/out ]] || return 1
  read -r utf8 <"$work/$locale/utf8"
  case $outcome in
    clean) dump_of_status_0 "$dir" "$work/$locale/clean.txt" ;;
    ascii) [[ $utf8 == 0 ]] && dump_of_status_0 "$dir" "$work/ascii.txt" ;;
    report*)
      local kind message
      IFS='|' read -r _ kind message <<<"$outcome"
      [[ $run_status == 1 ]] && report_is "$dir/err" "$kind" "$message" &&
        dump_left_as "$dir/cwd/actionname-e.txt" "$place" "$locale"
      ;;
    *) return 1 ;;
  esac
}

dump_of_status_0() {  # DIR EXPECTED_DUMP
  [[ $run_status == 0 && ! -s $1/err ]] && cmp -s "$1/cwd/actionname-e.txt" "$2"
}

# Whether ERR holds exactly the two-line report of KIND with MESSAGE, and
# the empty line.
report_is() {  # ERR KIND MESSAGE
  local text="" cr=$'\r' nl=$'\n'
  ! IFS= read -r -d '' text <"$1" || return 1  # a zero byte in it
  local head="Exception $2 in module $kModule at " tail=".$cr$nl$3.$cr$nl$cr$nl"
  [[ $text =~ ^"$head"[0-9A-F]{8}"$tail"$ ]]
}

# Whether DUMP is as the failure rules leave it at PLACE.
dump_left_as() {  # DUMP PLACE LOCALE
  local clean=$work/$3/clean.txt text=""
  case $2 in
    earlier) ! IFS= read -r -d '' text <"$1" && [[ $text == "$kSentinel"$'\n' ]] ;;
    whole) cmp -s "$1" "$clean" ;;
    blocks:*)
      local size=$((128 * ${2#blocks:}))
      [[ $(stat -c %s "$1") == "$size" ]] && cmp -s -n "$size" "$1" "$clean"
      ;;
  esac
}

describe_dump() {  # DUMP LOCALE
  local dump=$1 clean=$work/$2/clean.txt size
  [[ -e $dump ]] || { echo "no dump"; return; }
  size=$(stat -c %s "$dump")
  if cmp -s "$dump" "$clean"; then
    echo "the clean run's dump"
  elif dump_left_as "$dump" earlier "$2"; then
    echo "the earlier dump, as it was"
  elif cmp -s "$dump" "$work/c-locale.txt"; then
    echo "the C locale's UTF-8 dump"
  elif cmp -s "$dump" "$work/ascii.txt"; then
    echo "the ASCII-only dump (? for every non-ASCII character)"
  elif cmp -s -n "$size" "$dump" "$clean"; then
    echo "$size bytes ($((size / 128)) whole blocks and $((size % 128)) bytes), the clean dump's start"
  else
    echo "$size bytes where the clean dump has $(stat -c %s "$clean"); $(cmp "$dump" "$clean" 2>&1 | sed 's/^[^ ]* [^ ]* //')"
  fi
}

# How OUTCOME reads in a finding.
outcome_words() {  # OUTCOME
  local kind message
  case $1 in
    clean) echo "the clean dump" ;;
    ascii) echo "the ASCII-only dump" ;;
    report*)
      IFS='|' read -r _ kind message <<<"$1"
      echo "the $kind report \"$message.\""
      ;;
  esac
}

describe_finding() {  # DIR LOCALE CALL N ERRNO CLASS PLACE
  local dir=$1 locale=$2 call=$3 n=$4 error=$5 class=$6 place=$7
  printf 'FINDING %s: %s #%d %s (on %s; dump place: %s)\n' "$locale" "$call" "$n" "$error" "$class" "$place"
  grep -q INJECTED "$dir/trace" ||
    echo "  the injection was not reached: the run went otherwise than the clean run before it"
  files_are_the_two "$dir" || echo "  the directory holds: $(ls -A "$dir/cwd" | paste -sd ' ')"
  printf '  status %s; stdout %s bytes; stderr: %s\n' "$run_status" "$(stat -c %s "$dir/out")" \
    "$([[ -s $dir/err ]] && cat -v "$dir/err" | paste -sd '|' || echo '(empty)')"
  printf '  dump: %s\n' "$(describe_dump "$dir/cwd/actionname-e.txt" "$locale")"
  accepted_outcomes "$dir" "$class" "$call" "$error"
  local outcome right=""
  for outcome in "${outcomes[@]}"; do right+="${right:+; or }$(outcome_words "$outcome")"; done
  printf '  right would be: %s\n' "$right"
  printf '  again: in a directory holding the input and an earlier dump, env -i %s strace -f -o /dev/null -e inject=%s:error=%s:when=%s %s\n' \
    "$(paste -sd ' ' "$work/$locale/env")" "$call" "$error" "$n" "$program"
}

# ---------------------------------------------------------------------------
# The archive locale, in a mount namespace of its own.

sweep_archive_locale() {  # HOST_MOUNT_NAMESPACE
  [[ $(readlink /proc/self/ns/mnt) != "$1" ]] || die "not in a mount namespace of its own"
  mkdir "$work/system-locale"
  cp -r /usr/lib/locale/. "$work/system-locale/"
  mount --bind "$work/system-locale" /usr/lib/locale
  localedef --replace -i en_US -f ISO-8859-1 en_US ||
    die "localedef could not add en_US (ISO-8859-1) to the private archive"
  prepare_locale latin1-archive 0 '</usr/lib/locale/locale-archive>' LANG=en_US
  run_jobs "$work/archive.verdicts" latin1-archive
}

main() {
  local build=${1:-build}
  program=$(readlink -f "$build/actionname2txt")
  [[ -x $program && -x $build/tools/make_action_table ]] ||
    die "no program or generator in $build: build it with cmake --workflow --preset default"
  local tool
  for tool in strace localedef unshare mount timeout; do
    command -v "$tool" >/dev/null || die "$tool is missing"
  done
  mapfile -t processors < <(allowed_processors)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/findings" "$work/locpath"
  declare -p program processors >"$work/config"
  "$build/tools/make_action_table" "$work/actionname-e.dat" "$kActions"
  localedef -i en_US -f ISO-8859-1 "$work/locpath/en_US" ||
    die "localedef could not build en_US (ISO-8859-1) in a folder"

  local start=$SECONDS
  prepare_locale c-utf8 1 '' LANG=C.UTF-8
  prepare_locale latin1-folder 0 "<$work/locpath/en_US/LC_CTYPE>" LANG=en_US LOCPATH="$work/locpath"
  run_jobs "$work/outside.verdicts" c-utf8 latin1-folder
  local namespace=(unshare --mount --propagation private)
  [[ $EUID == 0 ]] || namespace=(unshare --user --map-root-user --mount --propagation private)
  "${namespace[@]}" bash "$script" --archive "$work" "$(readlink /proc/self/ns/mnt)" ||
    die "the sweep in the archive locale failed"
  local seconds=$((SECONDS - start))

  local total=0 locale runs
  echo "== system-call sweep: $kActions actions, $(stat -c %s "$work/actionname-e.dat") bytes in, $(stat -c %s "$work/c-locale.txt") bytes out"
  for locale in c-utf8 latin1-folder latin1-archive; do
    runs=$(cat "$work"/*.verdicts | grep -c "^$locale ")
    total=$((total + runs))
    printf '%-15s %6d runs, %4d findings; left out: %d occurrences before the program starts, %d of calls that cannot fail in life\n' \
      "$locale" "$runs" "$(cat "$work"/*.verdicts | grep -c "^$locale finding" || true)" \
      "$(grep -c '^loader' "$work/$locale/plan")" "$(wc -l <"$work/$locale/left-out")"
  done
  echo "left out, and why:"
  sort -u "$work"/*/left-out | sed 's/^/  /'
  local findings
  findings=$(find "$work/findings" -type f | wc -l)
  echo "$total runs in $seconds s, ${#processors[@]} at a time; $findings findings"
  ((findings == 0)) && return 0
  find "$work/findings" -type f -print0 | sort -z | xargs -0 cat
  echo "To repeat a finding: in an empty directory, $build/tools/make_action_table actionname-e.dat $kActions,"
  echo "an earlier actionname-e.txt beside it, then the line given; for latin1-folder first"
  echo "localedef -i en_US -f ISO-8859-1 DIR/en_US and LOCPATH=DIR; for latin1-archive en_US in the"
  echo "system archive (in a private copy, as this script makes it)."
  return 1
}

script=$(readlink -f "$0")
case ${1:-} in
  --run)
    work=$2
    source "$work/config"
    shift 2
    run_batch "$@"
    ;;
  --archive)
    work=$2
    source "$work/config"
    sweep_archive_locale "$3"
    ;;
  *) main "$@" ;;
esac
