# Sourced by the set-up, run and test scripts: puts the project's own Node.js ahead of the
# system's when the set-up installed one (see scripts/setup.sh).
velmora_node_home="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.tools/node"
if [ -x "$velmora_node_home/bin/node" ]; then
  case ":$PATH:" in
    *":$velmora_node_home/bin:"*) ;;
    *) export PATH="$velmora_node_home/bin:$PATH" ;;
  esac
fi
unset velmora_node_home
