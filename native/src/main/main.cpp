// The process entry. The program reads no arguments.
#include "../lib/startup.hpp"

int main() {
    velmora::prepareProcess();
    velmora::runAsMain(velmora::hostMain);
}
