/*
 * post_order: an outside trading program in a few lines. It posts one limit
 * order to the terminal through libtrade and waits for the terminal's final
 * answer to it.
 *
 *   post_order [order-number [instrument-id]]
 *
 * Build: cc post_order.c -o post_order $(pkg-config --cflags --libs trade)
 * Exit status: 0 with a final answer, 1 when it could not post, 2 when the
 * library could not map its areas, 3 when no answer came within a minute:
 * the order then stays queued until a terminal takes it (see below).
 */
#define _POSIX_C_SOURCE 200809L

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "trade/trade.h"

int main(int argc, char** argv) {
    const char* attachError = tradeAttachError();
    if (attachError[0] != '\0') {
        fprintf(stderr, "libtrade: %s\n", attachError);
        return 2;
    }

    /* The order number is ours to choose: non-zero and unique among our
     * pending orders. The terminal answers under it. */
    int32_t orderNo = argc > 1 ? (int32_t)strtol(argv[1], NULL, 10) : 1;
    OrderRecord order;
    memset(&order, 0, sizeof order); /* every byte not set stays zero */
    order.instrumentId = argc > 2 ? (int32_t)strtol(argv[2], NULL, 10) : 1;
    memcpy(order.instrumentName, "SU26207RMFS9", 12); /* Windows-1251, zero-padded */
    order.orderNo = orderNo;
    order.kind = 1;      /* limit order */
    order.direction = 1; /* buy */
    order.price = 101.25;
    order.quantity = 10;
    memcpy(order.account, "L01-00000F00", 12);

    if (putOrder(order) != 0) {
        fprintf(stderr, "order %" PRId32 ": the order queue is full (or the number is 0)\n", orderNo);
        return 1;
    }
    printf("order %" PRId32 " posted\n", orderNo);
    fflush(stdout);

    /* 1 while it waits, 2 while the terminal works on it, then the final
     * answer (0 done, otherwise an error code), which is handed out once. */
    const struct timespec pause = {0, 100 * 1000 * 1000};
    for (int polls = 0; polls < 600; ++polls) {
        int32_t status = getOrderStatus(orderNo);
        if (status != TRADE_STATUS_POSTED && status != TRADE_STATUS_TAKEN) {
            printf("order %" PRId32 ": final status %" PRId32 "\n", orderNo, status);
            return 0;
        }
        nanosleep(&pause, NULL);
    }
    /* No terminal took it (or none answered yet): the request stays in the
     * queue, and a terminal started later takes it and sends the order. */
    printf("order %" PRId32 ": no answer from the terminal within a minute; the order stays queued "
           "until a terminal takes it: poll it later with the same number, or withdraw it "
           "(putDelOrder) once it is on the exchange\n",
           orderNo);
    return 3;
}
