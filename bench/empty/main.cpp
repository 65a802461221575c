// The start of a C++ program that does nothing: the floor of any program's
// start, beside which the whole-run benchmark puts the host's.
#include <string>

int main(int argc, char** argv)
{
    const std::string name = argc > 0 ? argv[0] : "";
    return name.empty() ? 1 : 0;
}
