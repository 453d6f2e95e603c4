/*
 * post_order: an outside trading program in a few lines. It posts one limit
 * order to the terminal through libtrade and waits for the terminal's final
 * answer to it.
 *
 *   post_order [order-number [instrument [account [B|S [quantity [price]]]]]]
 *
 * The instrument is its name or its number; the defaults are an order of the
 * demo market that `make run` starts: number 1, KZTK, account ALFA-01, buy
 * 10 at 1849.50. For example: post_order 3 KZTK ALFA-01 B 10 1849.5
 *
 * Build: cc post_order.c -o post_order $(pkg-config --cflags --libs trade)
 * Exit status: 0 with a final answer, 1 when it could not post (or an
 * argument is wrong), 2 when the library could not map its areas, 3 when no
 * answer came within a minute: the order then stays queued until a terminal
 * takes it (see below).
 */
#define _POSIX_C_SOURCE 200809L

#include <ctype.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "trade/trade.h"

/* Copies a text into a zero-padded record field; 0 when it does not fit. */
static int put_text(char* field, size_t size, const char* text) {
    size_t n = strlen(text);
    if (n > size) return 0;
    memcpy(field, text, n);
    return 1;
}

static int usage(const char* why) {
    fprintf(stderr, "post_order: %s\nusage: post_order [order-number [instrument [account [B|S [quantity [price]]]]]]\n",
            why);
    return 1;
}

int main(int argc, char** argv) {
    const char* attachError = tradeAttachError();
    if (attachError[0] != '\0') {
        fprintf(stderr, "libtrade: %s\n", attachError);
        return 2;
    }

    /* The order number is ours to choose: non-zero and unique among our
     * pending orders. The terminal answers under it. */
    const int32_t orderNo = argc > 1 ? (int32_t)strtol(argv[1], NULL, 10) : 1;
    const char* instrument = argc > 2 ? argv[2] : "KZTK";
    const char* account = argc > 3 ? argv[3] : "ALFA-01";
    const char* side = argc > 4 ? argv[4] : "B";
    const long quantity = argc > 5 ? strtol(argv[5], NULL, 10) : 10;
    const double price = argc > 6 ? strtod(argv[6], NULL) : 1849.50;

    OrderRecord order;
    memset(&order, 0, sizeof order); /* every byte not set stays zero */
    /* A number names the instrument by its number, anything else by its
     * name (Windows-1251, zero-padded). */
    char* end = NULL;
    const long id = strtol(instrument, &end, 10);
    if (*instrument != '\0' && *end == '\0')
        order.instrumentId = (int32_t)id;
    else if (!put_text(order.instrumentName, sizeof order.instrumentName, instrument))
        return usage("the instrument's name is too long");
    if (!put_text(order.account, sizeof order.account, account)) return usage("the account's name is too long");
    if (toupper((unsigned char)side[0]) != 'B' && toupper((unsigned char)side[0]) != 'S')
        return usage("the direction is B (buy) or S (sell)");
    if (quantity <= 0 || quantity > INT32_MAX) return usage("the quantity is a whole number above 0");
    order.orderNo = orderNo;
    order.kind = 1; /* limit order */
    order.direction = toupper((unsigned char)side[0]) == 'B' ? 1 : 2;
    order.price = price;
    order.quantity = (int32_t)quantity;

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
