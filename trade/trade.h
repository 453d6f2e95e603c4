/*
 * trade.h: the public interface of libtrade.so, the Zarq Terminal trade library.
 *
 * The terminal publishes its orders, instruments, deals, repo obligations and
 * transit orders in shared tables and serves request queues; outside trading
 * programs on the same computer read the tables, post requests and poll their
 * answers through the functions below. Every function copies records in or out;
 * no pointer into the shared memory is ever handed out.
 *
 * Records are laid out byte for byte as they lie in the shared areas:
 * little-endian, 4-byte packing, int32 signed, double 8-byte IEEE. Texts are
 * fixed-size fields in code page Windows-1251, zero-padded, and carry no
 * terminating zero when the text fills the field. Packed dates are
 * year<<16 | month<<8 | day, packed times hour<<16 | minute<<8 | second.
 * Directions are 1 buy and 2 sell, except in transit table rows (0 buy, 1 sell).
 * Every stamp of a row puts the time of day first and the date after it.
 * Fields named valueNNN, flagNNN, computedNNN (and the like, by their offset)
 * are filled by the terminal and copied unchanged by the library; the comment
 * beside each says what the terminal writes there. Bytes named padNNN or reserved are zero.
 *
 * Results: operations that add an entry return 0 when done and 1 when there is
 * no room; lookups that find nothing return a record of zeros. No function
 * reports an error otherwise; when the library could not map its areas at
 * load time every function answers "no room" or a zero record, and
 * tradeAttachError() tells why.
 */
#ifndef ZARQ_TRADE_H
#define ZARQ_TRADE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TRADE_API __attribute__((visibility("default")))
#else
#define TRADE_API
#endif

#ifdef __cplusplus
#define TRADE_STATIC_ASSERT(cond, what) static_assert(cond, what)
extern "C" {
#else
#define TRADE_STATIC_ASSERT(cond, what) _Static_assert(cond, what)
#endif

/* The version that getDllVersion() reports. */
#define TRADE_DLL_VERSION 2371

/* QueueStatus: the status field of every request slot. Any other value is
 * the terminal's final answer, read exactly once by the poll. */
#define TRADE_STATUS_FREE 0
#define TRADE_STATUS_POSTED 1
#define TRADE_STATUS_TAKEN 2

/* Status byte of the short quote list. 3 is held for an instant while a
 * requester claims the list; the terminal serves the list only on 1. */
#define TRADE_QUOTLIST_IDLE 0
#define TRADE_QUOTLIST_REQUESTED 1
#define TRADE_QUOTLIST_READY 2
#define TRADE_QUOTLIST_CLAIMING 3

/* Length of the name and code fields that the lookups by name and by code
 * compare, and of the nick. Pass them zero-padded to this length. */
#define TRADE_KEY_TEXT 15

#pragma pack(push, 4)

/* One order: a row of the order table and a record of the order request queue. */
typedef struct OrderRecord {
    int32_t instrumentId;      /* occupancy field of the order table */
    char instrumentName[25];
    char pad29[3];
    int32_t exchangeOrderNo;   /* key of the order table; 0 in requests */
    int32_t orderNo;           /* the requester's number: key of the request queue */
    int8_t kind;               /* rows: 1 limit/market, 2 repo, 3 direct; requests: 4 market too */
    int8_t direction;
    char pad42[2];
    double price;
    int32_t quantity;
    double volume;
    int32_t regTime;           /* packed; threshold of clearOrderList */
    int32_t regDate;           /* packed, after the time */
    char account[15];
    char pad87[1];
    int32_t clientId;
    int32_t status;            /* rows: order state bits; requests: QueueStatus */
    char firm[15];             /* rows of repo and direct orders addressed to a firm
                                  the terminal knows: its nick; "---" in every other row */
    int8_t currencyGroup;
    double closePrice;
    int32_t closeDate;
    int32_t collateralId;
    int32_t depositQuantity;
    int8_t marketMakerDuty;
    char pad133[3];
    int32_t removeTime;        /* rows of removed orders: packed; 0 in other rows */
    int32_t removeDate;        /* rows of removed orders: packed, after the time */
    int32_t payDate;           /* rows of direct orders: pay date, packed (also at 172);
                                  0 in other rows */
    double repoRate;
    double supportCoefficient; /* rows carry 0 */
    double riskLevel;
    int32_t expiryOrPayDate;   /* limit orders: expiry date; direct orders: pay date;
                                  0 in rows of other orders */
    int32_t expiryTime;
    int8_t depoSection;
    int8_t periodic;
    int8_t settlement;         /* direct orders: 0 depository, 1 registrar; 0 in other rows */
    char userNick[15];
    char reserved[2];
} OrderRecord;

/* One instrument, written by the terminal. */
typedef struct InstrumentRecord {
    int32_t id;
    char market[15];
    char sector[15];
    char group[15];
    char name[25];             /* its first byte is the occupancy field */
    char fullName[250];
    int8_t tradingState;
    int8_t flag325;            /* the session number */
    char pad326[2];
    double openPrice;
    double bestAsk;
    double bestBid;
    double lastPrice;
    int32_t lastQuantity;
    double averagePrice;
    double maxPrice;
    double minPrice;
    int32_t totalQuantity;
    double totalVolume;
    int32_t orderCount;
    int32_t dealCount;
    double currencyRate;
    double prevAveragePrice;
    int32_t value424;          /* the id of the currency the instrument trades in */
    char nin[15];              /* national identification number */
    int8_t flag443;            /* 1: a coupon security */
    int32_t value444;          /* the nominal, whole (saturated at the int32 bounds) */
    int8_t dayCountBasis;
    char text449[250];         /* the payment dates, expanded: ddmmyy; per date */
    char pad699[1];
    double couponRate;
    int32_t couponsPerYear;
    int32_t value712;          /* the last coupon payment date, packed */
    int32_t date716;           /* the next coupon payment date, packed */
    int32_t dateTime720;       /* the date from which no interest accrues, packed */
    double accruedInterest;
    double computed732;        /* the currency rate at the start of circulation */
    double computed740;        /* the indexation: whole part of rate / base rate
                                  (1 at least where the group says so; 0 with no base rate) */
    int32_t daysToClearing;
    int32_t clearingDate;
    int32_t value756;          /* the opening date, packed, where the sector shows opening dates; else 0 */
    int32_t value760;          /* the lot */
    double computed764;        /* the contract-count correction / the whole part of
                                  its divisor (a divisor of 0 divides by 1; one whose
                                  whole part is 0 otherwise gives 0) */
    double computed772;        /* the contract-price correction */
    int32_t code780;           /* the decimals a price is shown with */
    int8_t blocked;
    int8_t flag785;            /* currency conversion: 0 none, 1 at the set rate, 2 at the exchange's rate */
    char pad786[2];
    int32_t value788;          /* the minimum (trading parameter) */
    double value792;           /* the limit of the deviation from the last deal price, per cent */
    int8_t yieldData;          /* 0: price and yield questions are answered -1.0 */
    char fullName2[250];
    char reserved;
} InstrumentRecord;

/* One side of a deal, written by the terminal; both sides share dealNo. */
typedef struct DealRecord {
    int32_t dealNo;
    int32_t instrumentId;      /* occupancy field */
    char instrumentName[25];
    int8_t direction;
    char pad34[2];
    double price;
    double volume;
    int32_t regTime;           /* packed; threshold of clearDealList */
    int32_t regDate;           /* packed, after the time */
    char account[15];
    char pad75[1];
    int32_t clientId;
    int32_t orderNo;
    char nin[15];
    char pad99[1];
    double coupon;
    int32_t daysToClearing;
    char pad112[16];           /* zero: the firm a direct or repo order was addressed
                                  to is in the order's row */
    double yield;
    char pad136[8];
    int32_t quantity;
    char pad148[16];           /* zero: a repo's close date and price and its
                                  collateral are in the repo table's row */
    int32_t orderId;           /* the order's object id */
    int8_t state;
    char pad169[3];
    int32_t rowId;             /* key of the deal table, unique per side */
    char trader[15];
    int8_t kind;               /* 1 exchange, 2 repo (either leg), 3 direct */
    int8_t marketMakerDuty;
    char pad193[3];
    int32_t payDate;
    int32_t settleTime;        /* packed */
    int32_t settleDate;        /* packed, after the time */
    int8_t code208;            /* exchange sell deals: depository section + 1; else 0 */
    char pad209[15];
} DealRecord;

/* A transit order: a row of the transit table and a record of the transit
 * request queue. */
typedef struct TransitRecord {
    int32_t id;                /* rows: transit order id; requests: the requester's key */
    int32_t instrumentId;      /* occupancy field of the transit table */
    int32_t orderNo;
    int32_t status;            /* rows: transit state; requests: QueueStatus */
    int8_t direction;          /* rows: 0 buy, 1 sell; requests: 1 buy, 2 sell */
    char pad17[3];
    double price;
    int32_t quantity;
    double volume;
    int32_t restQuantity;
    int32_t regTime;           /* packed; threshold of clearTransitList */
    int32_t regDate;           /* packed, after the time */
    char account[15];
    char pad67[1];
    int32_t value68;           /* rows: the id of the automatic repo collateral instrument, 0 for none */
    int32_t depositQuantity;
} TransitRecord;

/* One repo obligation, written by the terminal. */
typedef struct RepoInfoRecord {
    int32_t closeDate;
    int32_t instrumentId;
    double closePrice;
    int32_t quantity;
    char sellerAccount[15];
    char buyerAccount[15];
    char pad50[2];
    double openPrice;
    int32_t openTime;          /* the opening's time of day, packed; its date is
                                  the opening deal's registration date */
    int32_t openDealNo;        /* key and occupancy field */
    int32_t closeDealNo;
    int8_t sellerStatus;       /* 0..6, as the obligation's sides carry them */
    int8_t buyerStatus;
    char pad74[2];
    int32_t depositInstrumentId;
    int32_t depositQuantity;
    double depositOpenPrice;
    double depositClosePrice;
    double closeVolume;
} RepoInfoRecord;

/* Withdrawals and the order, repo, deal and transit confirmations. */
typedef struct RequestRecord {
    int32_t instrumentId;
    int32_t key;               /* order number, opening deal, deal number or transit id */
    int32_t value;             /* withdrawals and order confirmations: the exchange
                                  order number; other confirmations: action code */
    int32_t status;            /* QueueStatus */
} RequestRecord;

/* Acceptance of a direct order. */
typedef struct SatisfyRecord {
    int32_t exchangeOrderNo;   /* key */
    int8_t direction;
    char pad5[3];
    double price;
    int32_t quantity;
    char account[15];
    int8_t depoSection;
    int32_t status;            /* QueueStatus */
} SatisfyRecord;

/* A price-from-yield or yield-from-price question and its answer. */
typedef struct PriceDohodRecord {
    int32_t instrumentId;
    double yield;
    double price;
    int32_t collected;
    int8_t yieldPresent;
    int8_t pricePresent;
    char reserved[2];
} PriceDohodRecord;

/* A volume question and its answer. */
typedef struct VolumeRecord {
    int32_t instrumentId;
    double volume;
    double price;
    int32_t quantity;
    int32_t collected;
    int8_t answered;
    char reserved[3];
} VolumeRecord;

/* One line of the short quote list. */
typedef struct ShortQuotRecord {
    double price;
    int32_t buyQuantity;
    int32_t sellQuantity;
    int32_t otherQuantity;
} ShortQuotRecord;

/* One instrument's system of quotation. */
typedef struct QuotSystemRecord {
    int32_t instrumentId;
    int32_t code;              /* 1 to 5; 5 for a blocked instrument */
} QuotSystemRecord;

#pragma pack(pop)

#define TRADE_AT(type, field, off) \
    TRADE_STATIC_ASSERT(offsetof(type, field) == (off), #type "." #field " at " #off)
#define TRADE_SIZE(type, size) TRADE_STATIC_ASSERT(sizeof(type) == (size), #type " is " #size " bytes")

TRADE_SIZE(OrderRecord, 200);
TRADE_AT(OrderRecord, instrumentId, 0);
TRADE_AT(OrderRecord, instrumentName, 4);
TRADE_AT(OrderRecord, exchangeOrderNo, 32);
TRADE_AT(OrderRecord, orderNo, 36);
TRADE_AT(OrderRecord, kind, 40);
TRADE_AT(OrderRecord, direction, 41);
TRADE_AT(OrderRecord, price, 44);
TRADE_AT(OrderRecord, quantity, 52);
TRADE_AT(OrderRecord, volume, 56);
TRADE_AT(OrderRecord, regTime, 64);
TRADE_AT(OrderRecord, regDate, 68);
TRADE_AT(OrderRecord, account, 72);
TRADE_AT(OrderRecord, clientId, 88);
TRADE_AT(OrderRecord, status, 92);
TRADE_AT(OrderRecord, firm, 96);
TRADE_AT(OrderRecord, currencyGroup, 111);
TRADE_AT(OrderRecord, closePrice, 112);
TRADE_AT(OrderRecord, closeDate, 120);
TRADE_AT(OrderRecord, collateralId, 124);
TRADE_AT(OrderRecord, depositQuantity, 128);
TRADE_AT(OrderRecord, marketMakerDuty, 132);
TRADE_AT(OrderRecord, removeTime, 136);
TRADE_AT(OrderRecord, removeDate, 140);
TRADE_AT(OrderRecord, payDate, 144);
TRADE_AT(OrderRecord, repoRate, 148);
TRADE_AT(OrderRecord, supportCoefficient, 156);
TRADE_AT(OrderRecord, riskLevel, 164);
TRADE_AT(OrderRecord, expiryOrPayDate, 172);
TRADE_AT(OrderRecord, expiryTime, 176);
TRADE_AT(OrderRecord, depoSection, 180);
TRADE_AT(OrderRecord, periodic, 181);
TRADE_AT(OrderRecord, settlement, 182);
TRADE_AT(OrderRecord, userNick, 183);
TRADE_AT(OrderRecord, reserved, 198);

TRADE_SIZE(InstrumentRecord, 1052);
TRADE_AT(InstrumentRecord, id, 0);
TRADE_AT(InstrumentRecord, market, 4);
TRADE_AT(InstrumentRecord, sector, 19);
TRADE_AT(InstrumentRecord, group, 34);
TRADE_AT(InstrumentRecord, name, 49);
TRADE_AT(InstrumentRecord, fullName, 74);
TRADE_AT(InstrumentRecord, tradingState, 324);
TRADE_AT(InstrumentRecord, flag325, 325);
TRADE_AT(InstrumentRecord, openPrice, 328);
TRADE_AT(InstrumentRecord, bestAsk, 336);
TRADE_AT(InstrumentRecord, bestBid, 344);
TRADE_AT(InstrumentRecord, lastPrice, 352);
TRADE_AT(InstrumentRecord, lastQuantity, 360);
TRADE_AT(InstrumentRecord, averagePrice, 364);
TRADE_AT(InstrumentRecord, maxPrice, 372);
TRADE_AT(InstrumentRecord, minPrice, 380);
TRADE_AT(InstrumentRecord, totalQuantity, 388);
TRADE_AT(InstrumentRecord, totalVolume, 392);
TRADE_AT(InstrumentRecord, orderCount, 400);
TRADE_AT(InstrumentRecord, dealCount, 404);
TRADE_AT(InstrumentRecord, currencyRate, 408);
TRADE_AT(InstrumentRecord, prevAveragePrice, 416);
TRADE_AT(InstrumentRecord, value424, 424);
TRADE_AT(InstrumentRecord, nin, 428);
TRADE_AT(InstrumentRecord, flag443, 443);
TRADE_AT(InstrumentRecord, value444, 444);
TRADE_AT(InstrumentRecord, dayCountBasis, 448);
TRADE_AT(InstrumentRecord, text449, 449);
TRADE_AT(InstrumentRecord, couponRate, 700);
TRADE_AT(InstrumentRecord, couponsPerYear, 708);
TRADE_AT(InstrumentRecord, value712, 712);
TRADE_AT(InstrumentRecord, date716, 716);
TRADE_AT(InstrumentRecord, dateTime720, 720);
TRADE_AT(InstrumentRecord, accruedInterest, 724);
TRADE_AT(InstrumentRecord, computed732, 732);
TRADE_AT(InstrumentRecord, computed740, 740);
TRADE_AT(InstrumentRecord, daysToClearing, 748);
TRADE_AT(InstrumentRecord, clearingDate, 752);
TRADE_AT(InstrumentRecord, value756, 756);
TRADE_AT(InstrumentRecord, value760, 760);
TRADE_AT(InstrumentRecord, computed764, 764);
TRADE_AT(InstrumentRecord, computed772, 772);
TRADE_AT(InstrumentRecord, code780, 780);
TRADE_AT(InstrumentRecord, blocked, 784);
TRADE_AT(InstrumentRecord, flag785, 785);
TRADE_AT(InstrumentRecord, value788, 788);
TRADE_AT(InstrumentRecord, value792, 792);
TRADE_AT(InstrumentRecord, yieldData, 800);
TRADE_AT(InstrumentRecord, fullName2, 801);
TRADE_AT(InstrumentRecord, reserved, 1051);

TRADE_SIZE(DealRecord, 224);
TRADE_AT(DealRecord, dealNo, 0);
TRADE_AT(DealRecord, instrumentId, 4);
TRADE_AT(DealRecord, instrumentName, 8);
TRADE_AT(DealRecord, direction, 33);
TRADE_AT(DealRecord, price, 36);
TRADE_AT(DealRecord, volume, 44);
TRADE_AT(DealRecord, regTime, 52);
TRADE_AT(DealRecord, regDate, 56);
TRADE_AT(DealRecord, account, 60);
TRADE_AT(DealRecord, clientId, 76);
TRADE_AT(DealRecord, orderNo, 80);
TRADE_AT(DealRecord, nin, 84);
TRADE_AT(DealRecord, coupon, 100);
TRADE_AT(DealRecord, daysToClearing, 108);
TRADE_AT(DealRecord, pad112, 112);
TRADE_AT(DealRecord, yield, 128);
TRADE_AT(DealRecord, pad136, 136);
TRADE_AT(DealRecord, quantity, 144);
TRADE_AT(DealRecord, pad148, 148);
TRADE_AT(DealRecord, orderId, 164);
TRADE_AT(DealRecord, state, 168);
TRADE_AT(DealRecord, rowId, 172);
TRADE_AT(DealRecord, trader, 176);
TRADE_AT(DealRecord, kind, 191);
TRADE_AT(DealRecord, marketMakerDuty, 192);
TRADE_AT(DealRecord, payDate, 196);
TRADE_AT(DealRecord, settleTime, 200);
TRADE_AT(DealRecord, settleDate, 204);
TRADE_AT(DealRecord, code208, 208);
TRADE_AT(DealRecord, pad209, 209);

TRADE_SIZE(TransitRecord, 76);
TRADE_AT(TransitRecord, id, 0);
TRADE_AT(TransitRecord, instrumentId, 4);
TRADE_AT(TransitRecord, orderNo, 8);
TRADE_AT(TransitRecord, status, 12);
TRADE_AT(TransitRecord, direction, 16);
TRADE_AT(TransitRecord, price, 20);
TRADE_AT(TransitRecord, quantity, 28);
TRADE_AT(TransitRecord, volume, 32);
TRADE_AT(TransitRecord, restQuantity, 40);
TRADE_AT(TransitRecord, regTime, 44);
TRADE_AT(TransitRecord, regDate, 48);
TRADE_AT(TransitRecord, account, 52);
TRADE_AT(TransitRecord, value68, 68);
TRADE_AT(TransitRecord, depositQuantity, 72);

TRADE_SIZE(RepoInfoRecord, 108);
TRADE_AT(RepoInfoRecord, closeDate, 0);
TRADE_AT(RepoInfoRecord, instrumentId, 4);
TRADE_AT(RepoInfoRecord, closePrice, 8);
TRADE_AT(RepoInfoRecord, quantity, 16);
TRADE_AT(RepoInfoRecord, sellerAccount, 20);
TRADE_AT(RepoInfoRecord, buyerAccount, 35);
TRADE_AT(RepoInfoRecord, openPrice, 52);
TRADE_AT(RepoInfoRecord, openTime, 60);
TRADE_AT(RepoInfoRecord, openDealNo, 64);
TRADE_AT(RepoInfoRecord, closeDealNo, 68);
TRADE_AT(RepoInfoRecord, sellerStatus, 72);
TRADE_AT(RepoInfoRecord, buyerStatus, 73);
TRADE_AT(RepoInfoRecord, depositInstrumentId, 76);
TRADE_AT(RepoInfoRecord, depositQuantity, 80);
TRADE_AT(RepoInfoRecord, depositOpenPrice, 84);
TRADE_AT(RepoInfoRecord, depositClosePrice, 92);
TRADE_AT(RepoInfoRecord, closeVolume, 100);

TRADE_SIZE(RequestRecord, 16);
TRADE_AT(RequestRecord, instrumentId, 0);
TRADE_AT(RequestRecord, key, 4);
TRADE_AT(RequestRecord, value, 8);
TRADE_AT(RequestRecord, status, 12);

TRADE_SIZE(SatisfyRecord, 40);
TRADE_AT(SatisfyRecord, exchangeOrderNo, 0);
TRADE_AT(SatisfyRecord, direction, 4);
TRADE_AT(SatisfyRecord, price, 8);
TRADE_AT(SatisfyRecord, quantity, 16);
TRADE_AT(SatisfyRecord, account, 20);
TRADE_AT(SatisfyRecord, depoSection, 35);
TRADE_AT(SatisfyRecord, status, 36);

TRADE_SIZE(PriceDohodRecord, 28);
TRADE_AT(PriceDohodRecord, instrumentId, 0);
TRADE_AT(PriceDohodRecord, yield, 4);
TRADE_AT(PriceDohodRecord, price, 12);
TRADE_AT(PriceDohodRecord, collected, 20);
TRADE_AT(PriceDohodRecord, yieldPresent, 24);
TRADE_AT(PriceDohodRecord, pricePresent, 25);
TRADE_AT(PriceDohodRecord, reserved, 26);

TRADE_SIZE(VolumeRecord, 32);
TRADE_AT(VolumeRecord, instrumentId, 0);
TRADE_AT(VolumeRecord, volume, 4);
TRADE_AT(VolumeRecord, price, 12);
TRADE_AT(VolumeRecord, quantity, 20);
TRADE_AT(VolumeRecord, collected, 24);
TRADE_AT(VolumeRecord, answered, 28);
TRADE_AT(VolumeRecord, reserved, 29);

TRADE_SIZE(ShortQuotRecord, 20);
TRADE_AT(ShortQuotRecord, price, 0);
TRADE_AT(ShortQuotRecord, buyQuantity, 8);
TRADE_AT(ShortQuotRecord, sellQuantity, 12);
TRADE_AT(ShortQuotRecord, otherQuantity, 16);

TRADE_SIZE(QuotSystemRecord, 8);
TRADE_AT(QuotSystemRecord, instrumentId, 0);
TRADE_AT(QuotSystemRecord, code, 4);

#undef TRADE_AT
#undef TRADE_SIZE

/* ---- Order table (terminal writes, outside programs read) ----
 * The ...ByNum functions recount the table on every call; enumerate with
 * getNextOrder/getNextDeal/getNextTransit (start from 0, pass each returned key
 * back until a zero record comes). The clear...List functions remove the rows
 * whose registration time (time of day only, the date is not looked at) is
 * below the threshold and move the last rows into the holes. */
TRADE_API int8_t putOrderARM(OrderRecord record);
TRADE_API int32_t getOrderCount(void);
TRADE_API OrderRecord getOrderByNum(int32_t n);
TRADE_API OrderRecord getOrderById(int32_t exchangeOrderNo);
TRADE_API OrderRecord getOrderByOrderNum(int32_t orderNo);
TRADE_API OrderRecord getNextOrder(int32_t exchangeOrderNo);
TRADE_API void clearOrderList(int32_t threshold);

/* ---- Instrument table ----
 * name and nin point to exactly 15 bytes, zero-padded as the rows hold them. */
TRADE_API int8_t putInstrument(InstrumentRecord record);
TRADE_API int32_t getInstrumentCount(void);
TRADE_API InstrumentRecord getInstrumentByNum(int32_t n);
TRADE_API InstrumentRecord getInstrumentById(int32_t id);
TRADE_API void getInstrumentByIdPtr(int32_t id, InstrumentRecord* out);
TRADE_API InstrumentRecord getInstrumentByName(const char name[TRADE_KEY_TEXT]);
TRADE_API void getInstrumentByNamePtr(const char name[TRADE_KEY_TEXT], InstrumentRecord* out);
TRADE_API InstrumentRecord getInstrumentByNin(const char nin[TRADE_KEY_TEXT]);

/* ---- Deal table ---- */
TRADE_API int8_t putDealARM(DealRecord record);
TRADE_API int32_t getDealCount(void);
TRADE_API DealRecord getDealByNum(int32_t n);
TRADE_API DealRecord getDealById(int32_t dealNo);
TRADE_API DealRecord getNextDeal(int32_t dealNo);
TRADE_API void clearDealList(int32_t threshold);

/* ---- Repo information table ---- */
TRADE_API int8_t putRepoInfoARM(RepoInfoRecord record);
TRADE_API int32_t getRepoInfoCount(void);
TRADE_API RepoInfoRecord getRepoInfoByNum(int32_t n);
TRADE_API RepoInfoRecord getRepoInfoById(int32_t openDealNo);
TRADE_API RepoInfoRecord getRepoInfoByCloseId(int32_t closeDealNo);

/* ---- Transit table ---- */
TRADE_API int8_t putTransitARM(TransitRecord record);
TRADE_API int32_t getTransitCount(void);
TRADE_API TransitRecord getTransitByNum(int32_t n);
TRADE_API TransitRecord getTransitById(int32_t id);
TRADE_API TransitRecord getNextTransit(int32_t id);
TRADE_API void clearTransitList(int32_t threshold);

/* ---- Request queues ----
 * An outside program posts with a non-zero key of its own (a key of 0 is
 * refused with 1), then polls by that key: 1 waiting, 2 taken by the terminal,
 * then the terminal's final answer exactly once, and 0 afterwards. The
 * ...Ptr variants write 1 into the caller's status field when they post.
 * put...Status(key, value) and get<Queue>() are the terminal's side: the
 * terminal answers every request it takes; an answer of 0 frees the slot. */
TRADE_API int8_t putOrder(OrderRecord record);
TRADE_API int8_t putOrderPtr(OrderRecord* record);
TRADE_API OrderRecord getOrder(void);
TRADE_API void putOrderStatus(int32_t key, int32_t value);
TRADE_API int32_t getOrderStatus(int32_t key);

TRADE_API int8_t putDelOrder(RequestRecord record);
TRADE_API int8_t putDelOrderPtr(RequestRecord* record);
TRADE_API RequestRecord getDelOrder(void);
TRADE_API void putDelOrderStatus(int32_t key, int32_t value);
TRADE_API int32_t getDelOrderStatus(int32_t key);

TRADE_API int8_t putConfOrder(RequestRecord record);
TRADE_API RequestRecord getConfOrder(void);
TRADE_API void putConfOrderStatus(int32_t key, int32_t value);
TRADE_API int32_t getConfOrderStatus(int32_t key);

TRADE_API int8_t putSatisfyOrder(SatisfyRecord record);
TRADE_API SatisfyRecord getSatisfyOrder(void);
TRADE_API void putSatisfyOrderStatus(int32_t key, int32_t value);
TRADE_API int32_t getSatisfyOrderStatus(int32_t key);

TRADE_API int8_t putRepoConfirm(RequestRecord record);
TRADE_API RequestRecord getRepoConfirm(void);
TRADE_API void putRepoConfirmStatus(int32_t key, int32_t value);
TRADE_API int32_t getRepoConfirmStatus(int32_t key);

TRADE_API int8_t putDealConfirm(RequestRecord record);
TRADE_API RequestRecord getDealConfirm(void);
TRADE_API void putDealConfirmStatus(int32_t key, int32_t value);
TRADE_API int32_t getDealConfirmStatus(int32_t key);

TRADE_API int8_t putTransitConfirm(RequestRecord record);
TRADE_API RequestRecord getTransitConfirm(void);
TRADE_API void putTransitConfirmStatus(int32_t key, int32_t value);
TRADE_API int32_t getTransitConfirmStatus(int32_t key);

TRADE_API int8_t putTransit(TransitRecord record);
TRADE_API int8_t putTransitPtr(TransitRecord* record);
TRADE_API TransitRecord getTransit(void);
TRADE_API void putTransitStatus(int32_t key, int32_t value);
TRADE_API int32_t getTransitStatus(int32_t key);

/* ---- Questions the terminal answers ----
 * The three blocking calls wait (polling once a second) until the terminal has
 * answered; they return 1.0 at once when all 8000 question slots are in use,
 * -1.0 for an instrument the terminal does not know (and at once for id 0).
 * Each blocking call collects the answer to its own question. The exported
 * polls getPriceDohodID and getVolumeID match by instrument and value only
 * (for getPriceDohodID the value may be either the price or the yield), so
 * they may meet another open question with the same numbers first.
 * getPriceDohod/putPriceOrDohod and getStructVolume/putVolume are the
 * terminal's side. */
TRADE_API double getPriceFromDohod(int32_t instrumentId, double yield);
TRADE_API double getDohodFromPrice(int32_t instrumentId, double price);
TRADE_API PriceDohodRecord getPriceDohodID(int32_t instrumentId, double value);
TRADE_API PriceDohodRecord getPriceDohod(void);
TRADE_API void putPriceOrDohod(int32_t instrumentId, double value);

TRADE_API double getVolume(int32_t instrumentId, double price, int32_t quantity);
TRADE_API VolumeRecord getVolumeID(int32_t instrumentId, double price, int32_t quantity);
TRADE_API VolumeRecord getStructVolume(void);
TRADE_API void putVolume(int32_t instrumentId, double volume);

TRADE_API int8_t putSystemOfQuotation(int32_t instrumentId, int32_t code);
TRADE_API int32_t getSystemOfQuotation(int32_t instrumentId); /* -1 when none */

/* ---- Short quote list ----
 * getQuotList blocks up to about 15 seconds and returns the number of lines
 * (0 when the terminal did not answer); the calling thread then reads lines
 * 0 to count-1 with getQuot, from its own copy of the list. The other four
 * are the terminal's side. */
TRADE_API int32_t getQuotList(int32_t instrumentId);
TRADE_API ShortQuotRecord getQuot(int32_t n);
TRADE_API int8_t getShortQuotListStatus(void);
TRADE_API int32_t getInstrForList(void);
TRADE_API int8_t putShortQuot(ShortQuotRecord line, int32_t index);
TRADE_API void putShortQuotListStatus(void);

/* ---- Terminal state ---- */
TRADE_API int32_t getDllVersion(void); /* always TRADE_DLL_VERSION */
TRADE_API void putClientVersion(int32_t version);
TRADE_API int32_t getClientVersion(void);
TRADE_API void putTime(int32_t packedTime);
TRADE_API int32_t getTime(void);
TRADE_API void putDate(int32_t packedDate);
TRADE_API int32_t getDate(void);
TRADE_API void putLoadStatus(int32_t status); /* 1 loading, 2 loaded */
TRADE_API int32_t getLoadStatus(void);
TRADE_API void askFiles(int32_t packedDate);  /* also sets the files status to 1 */
TRADE_API int32_t getAskFiles(void);          /* takes the date: later calls give 0 */
TRADE_API void putFilesStatus(int32_t status);
TRADE_API int32_t getFilesStatus(void);
TRADE_API void putUserNick(const char nick[TRADE_KEY_TEXT]);
/* Copies the nick (at most 15 bytes, Windows-1251) and a terminating zero into
 * buf when size > 0, cut to size-1 bytes; returns the nick's full length. */
TRADE_API size_t getUserNick(char* buf, size_t size);
/* The nick, zero-terminated, in a buffer of the calling thread that the next
 * call in the same thread overwrites. */
TRADE_API const char* getUserNickChr(void);

/* Why the library could not map its areas when it was loaded; "" when it did. */
TRADE_API const char* tradeAttachError(void);

#ifdef __cplusplus
}
#endif

#undef TRADE_STATIC_ASSERT

#endif /* ZARQ_TRADE_H */
