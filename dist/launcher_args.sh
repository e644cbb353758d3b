# Shared by the launchers (dist/zarngolf.sh.in, dist/handheld/zarngolf.sh),
# copied into each where it is made. Needs $me; sets arg, lone, file_next
# and started_in.

# The game runs in a directory of its own, so a file named on the command
# line relative to where the launcher was started is made absolute first: a
# replay to watch, check or link, or one to record. That is the argument
# after --replay, --record, --verify or --link (or after their '='), and a
# lone argument that is no option (a file manager's double-click). Anything
# else, the address after --link's file included, goes as it came.

# absolute NAME: sets arg to NAME made absolute against the directory the
# launcher was started in (its physical path, as the system resolves NAME).
absolute() {
  case $1 in
  /* | '') arg=$1 ;;
  *)
    started_in=$(pwd -P) || {
      echo "$me: cannot tell which directory $1 is in" >&2
      exit 1
    }
    arg=$started_in/$1
    ;;
  esac
}
lone=
if [ $# = 1 ]; then
  case $1 in -*) ;; *) lone=1 ;; esac
fi
file_next=
for arg do
  shift
  if [ -n "$file_next" ] || [ -n "$lone" ]; then
    absolute "$arg"
    file_next=
  else
    case $arg in
    --replay | --record | --verify | --link) file_next=1 ;;
    --replay=* | --record=* | --verify=* | --link=*)
      option=${arg%%=*}
      absolute "${arg#*=}"
      arg=$option=$arg
      ;;
    esac
  fi
  set -- "$@" "$arg"
done

