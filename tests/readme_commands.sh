# The commands the documents give a user, read from them so that the checks that run them
# cannot drift from them. README.md sends a user who builds from source to DEVELOPING.md
# beside it, so both are read, the README first. Source this file, then:
# readme_command README NAME, where NAME is
#   apt      the one apt-get line that installs what everything below needs
#   run      the build and start command
#   test     the build and test command
#   deb rpm  the commands that make the Debian or RPM package and install it
#   man      the command that shows the built manual page without installing it
# Each is the first line of its kind; a missing one is an error.
readme_command() {
  local readme=$1 name=$2 pattern command
  case $name in
    apt) pattern='^sudo apt-get install [^`]*' ;;
    run) pattern='^cmake -S \. -B build && .* && \./build/starsign$' ;;
    test) pattern='^cmake -S \. -B build && .* && ctest .*$' ;;
    deb | rpm) pattern="^(cd build && cpack -G ${name^^}) && .*\$" ;;
    man) pattern='^man -l build/generated/man/man1/starsign\.1$' ;;
    *) echo "readme_command: no command named $name" >&2; return 2 ;;
  esac
  command=$(cat "$readme" "$(dirname "$readme")/DEVELOPING.md" | grep -m1 -o "$pattern")
  [[ -n $command ]] || { echo "neither $readme nor DEVELOPING.md gives a $name command" >&2; return 1; }
  printf '%s\n' "$command"
}
