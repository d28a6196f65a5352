#include <Dispatch/Dispatch.hpp>

#include <cstdio>

int main() {
    std::puts("Orvalen host application: the camera session is not wired in yet.");
    return 0;
}
