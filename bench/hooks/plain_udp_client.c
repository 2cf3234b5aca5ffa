/* The bare C client of the firmware figure's reference pair, as a program of
 * its own so that it is started and timed exactly as `mvr2700-cli udp
 * firmware` is: `mvr_bench_plain_udp_client PORT COUNT` sends COUNT datagrams
 * of 212 bytes to 127.0.0.1:PORT, each when the 12-byte answer to the one
 * before came, one in flight, and prints its own time from the first send to
 * the last answer in seconds.  Plain sockets and libc only. */
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>

static double monotonic_seconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s PORT COUNT\n", argv[0]);
        return 2;
    }
    const int port = atoi(argv[1]);
    const int count = atoi(argv[2]);
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons((unsigned short)port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct timeval tv = {5, 0};
    if (s < 0 || setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
        connect(s, (const struct sockaddr*)&to, sizeof to) != 0)
        return 1;
    unsigned char packet[212];
    memset(packet, 0x5A, sizeof packet);
    unsigned char answer[64];
    const double t0 = monotonic_seconds();
    for (int i = 0; i < count; ++i) {
        if (send(s, packet, sizeof packet, 0) != (ssize_t)sizeof packet) return 1;
        if (recv(s, answer, sizeof answer, 0) != 12) return 1;
    }
    printf("%.9f\n", monotonic_seconds() - t0);
    return 0;
}
