// The application's program entry.

#include <cstdio>

int main() {
    std::fputs("QuelmoApp: the application's start-up is not part of this build yet\n", stderr);
    return 1;
}
