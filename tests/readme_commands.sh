# The commands README.md gives a user, read from it so that the checks that run them cannot
# drift from it. Source this file, then: readme_command README NAME, where NAME is
#   apt      the one apt-get line that installs what everything below needs
#   run      the build and start command
#   test     the build and test command
#   deb rpm  the commands that make the Debian or RPM package and install it
# Each is the first line of its kind; a missing one is an error.
readme_command() {
  local readme=$1 name=$2 command
  case $name in
    apt) command=$(grep -m1 -o '^sudo apt-get install [^`]*' "$readme") ;;
    run) command=$(grep -m1 -x 'cmake -S \. -B build && .* && \./build/starsign' "$readme") ;;
    test) command=$(grep -m1 -x 'cmake -S \. -B build && .* && ctest .*' "$readme") ;;
    deb | rpm) command=$(grep -m1 -x "(cd build && cpack -G ${name^^}) && .*" "$readme") ;;
    *) echo "readme_command: no command named $name" >&2; return 2 ;;
  esac
  [[ -n $command ]] || { echo "README.md gives no $name command" >&2; return 1; }
  printf '%s\n' "$command"
}
