/*
 * Opens an output stream, so it links only with the C++ library.
 */
#include <fstream>
int main()
{
    std::ofstream out("/dev/null");
}
