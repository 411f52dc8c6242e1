# Regenerates the reference values of the nonparametric estimates with R
# (Debian r-base-core, r-cran-survival). Run from this folder:
#     Rscript make_reference.R
# It writes DATASET.csv for the data sets of its own, turnbull.tsv and
# nelson_aalen.tsv; the other data sets are read from ../life/.
#
# Turnbull's estimate, each value from one of:
# * closed_form: data whose innermost intervals are each the only interval of
#   some observation, or whose observations do not overlap, where the
#   maximum puts on each interval its units over all the units (hand, cracks);
# * pava: data of units inspected once (current-status data, turbine), where
#   the maximum is the isotonic regression of the fraction failed at each
#   inspection time, weighted by the units inspected: the pool-adjacent-
#   violators algorithm, exact in a finite number of steps;
# * em_tight: the self-consistency iteration run here in R until the largest
#   change of a mass is below 1e-15, its maximum then checked by the
#   Kuhn-Tucker conditions of the likelihood (every interval's expected
#   units over the units at most 1 + 1e-10, equal to 1 within 1e-10 where
#   the mass is above 1e-8); the script stops if they fail;
# * survfit: survival's survfit(Surv(lower, upper, type = "interval2") ~ 1)
#   at the upper end of each innermost interval. survfit stops its own
#   iteration when the largest change is below 5e-5, so its values agree
#   with the maximum to about 1e-4 only; they check the innermost intervals
#   and the conventions, the tight values check the digits.
# An observation is the set of its failure times: an exact failure [t, t],
# a suspension (t, inf), a left-censored unit [0, upper], an interval
# (lower, upper]. survfit treats the ends alike (its documentation: the
# distinction between open and closed intervals is unimportant for it).
#
# Nelson-Aalen: survfit(Surv(time, status) ~ 1)'s cumhaz (sum d / n) and
# std.chaz (its variance sum d / n^2, checked here against that sum); the
# bounds at the level are cumhaz * exp(-+ qnorm((1 + level) / 2) *
# std.chaz / cumhaz) and the reliability exp(-cumhaz).

suppressPackageStartupMessages(library(survival))
fmt <- function(x) sprintf("%.15g", x)

read_set <- function(path) {
    d <- read.csv(path, colClasses = c("numeric", "numeric", "numeric"))
    # Empty lower: left-censored (0); empty upper: suspended (Inf).
    d$lower[is.na(d$lower)] <- 0
    d$upper[is.na(d$upper)] <- Inf
    d
}
write_set <- function(d, name) {
    out <- data.frame(lower = ifelse(d$lower == 0 & d$upper > 0, "", fmt(d$lower)),
                      upper = ifelse(is.infinite(d$upper), "", fmt(d$upper)),
                      count = d$count)
    write.csv(out, paste0(name, ".csv"), row.names = FALSE, quote = FALSE)
}

# ---------------------------------------------------------------- data sets
sets <- list()

# A small case to check by hand: 2 units failed by 1.5, one failed at 2,
# one between 1 and 3, one suspended at 2.5. Innermost intervals (1, 1.5],
# [2, 2], (2.5, 3]; each is the only interval of one observation, so the
# maximum of p1^2 p2 p3 (p1 + p2 + p3) is p = (1/2, 1/4, 1/4),
# log-likelihood -6 ln 2.
sets$hand <- data.frame(lower = c(0, 2, 1, 2.5), upper = c(1.5, 2, 3, Inf), count = c(2, 1, 1, 1))

# survival's `cracks` (Meeker and Escobar 1998, Statistical Methods for
# Reliability Data): 167 turbine parts inspected at 8 times; the parts found
# cracked at each inspection cracked since the one before, the 73 without a
# crack at the last are suspended there.
data(reliability, package = "survival")
sets$cracks <- data.frame(lower = c(0, head(cracks$day, -1), max(cracks$day)),
                          upper = c(cracks$day, Inf),
                          count = c(cracks$fail, 167 - sum(cracks$fail)))

# survival's `turbine` (Nelson 1982, Applied Life Data Analysis, via Meeker
# and Escobar): 432 turbine wheels each inspected once, at a time in 100s of
# hours; the ones cracked are left-censored there, the others suspended.
sets$turbine <- data.frame(lower = c(rep(0, nrow(turbine)), turbine$hours),
                           upper = c(turbine$hours, rep(Inf, nrow(turbine))),
                           count = c(turbine$failed, turbine$inspected - turbine$failed))
sets$turbine <- sets$turbine[sets$turbine$count > 0, ]

for (name in names(sets)) write_set(sets[[name]], name)
# Published data sets with intervals, as the life-data references hold them.
for (name in c("salinity", "smokedfish")) sets[[name]] <- read_set(file.path("..", "life", paste0(name, ".csv")))

# ---------------------------------------------------------- innermost intervals
# Keys (time, end): end 0 a closed lower end, 1 an upper end, 2 an open lower
# end; a lower key followed at once by an upper key among the distinct keys
# is an innermost interval.
ends <- function(d) {
    exact <- d$lower == d$upper
    left <- d$lower == 0 & !exact
    lt <- d$lower; le <- ifelse(exact | left, 0, 2)
    data.frame(lt = lt, le = le, ut = d$upper, ue = 1)
}
innermost <- function(d) {
    e <- ends(d)
    keys <- unique(rbind(data.frame(t = e$lt, k = e$le), data.frame(t = e$ut, k = e$ue)))
    keys <- keys[order(keys$t, keys$k), ]
    lower <- keys$k != 1
    at <- which(head(lower, -1) & !tail(lower, -1))
    data.frame(lt = keys$t[at], le = keys$k[at], ut = keys$t[at + 1], ue = keys$k[at + 1])
}
key_le <- function(t1, k1, t2, k2) t1 < t2 | (t1 == t2 & k1 <= k2)
# alpha[i, j] = 1 when observation i holds innermost interval j.
holds <- function(d, inner) {
    e <- ends(d)
    outer(seq_len(nrow(d)), seq_len(nrow(inner)), function(i, j)
        as.numeric(key_le(e$lt[i], e$le[i], inner$lt[j], inner$le[j]) &
                   key_le(inner$ut[j], inner$ue[j], e$ut[i], e$ue[i])))
}

em_tight <- function(d, inner) {
    a <- holds(d, inner)
    w <- d$count; N <- sum(w); m <- nrow(inner)
    p <- rep(1 / m, m)
    for (iter in 1:2000000) {
        P <- as.vector(a %*% p)
        dj <- as.vector(crossprod(a, w / P))
        q <- p * dj / N
        change <- max(abs(q - p)); p <- q
        if (change < 1e-15) break
    }
    p <- p / sum(p)
    P <- as.vector(a %*% p)
    ratio <- as.vector(crossprod(a, w / P)) / N
    stopifnot(change < 1e-15, all(ratio <= 1 + 1e-10), all(abs(ratio[p > 1e-8] - 1) <= 1e-10))
    list(p = p, loglik = sum(w * log(P)))
}

pava <- function(y, w) {
    vals <- c(); wts <- c(); lens <- c()
    for (i in seq_along(y)) {
        vals <- c(vals, y[i]); wts <- c(wts, w[i]); lens <- c(lens, 1)
        while (length(vals) > 1 && vals[length(vals) - 1] > vals[length(vals)]) {
            j <- length(vals)
            v <- (vals[j - 1] * wts[j - 1] + vals[j] * wts[j]) / (wts[j - 1] + wts[j])
            vals <- c(vals[seq_len(j - 2)], v)
            wts <- c(wts[seq_len(j - 2)], wts[j - 1] + wts[j])
            lens <- c(lens[seq_len(j - 2)], lens[j - 1] + lens[j])
        }
    }
    rep(vals, lens)
}

survival_after <- function(p) rev(cumsum(rev(c(p[-1], 0))))

rows <- list()
add_rows <- function(name, method, inner, p, loglik) {
    s <- survival_after(p)
    for (j in seq_len(nrow(inner)))
        rows[[length(rows) + 1]] <<- c(name, method, fmt(inner$lt[j]), fmt(inner$ut[j]), fmt(p[j]), fmt(s[j]),
                                       fmt(loglik))
}
loglik_of <- function(d, inner, p) sum(d$count * log(as.vector(holds(d, inner) %*% p)))

for (name in names(sets)) {
    d <- sets[[name]]
    inner <- innermost(d)
    if (name %in% c("hand", "cracks")) {
        # Each innermost interval is one observation's only interval.
        a <- holds(d, inner)
        single <- rowSums(a) == 1
        p <- sapply(seq_len(nrow(inner)), function(j) sum(d$count[single & a[, j] == 1]))
        if (name == "cracks") stopifnot(all(single))
        p <- p / sum(d$count[single])
        if (name == "hand") stopifnot(all.equal(p, c(1/2, 1/4, 1/4)))
        add_rows(name, "closed_form", inner, p, loglik_of(d, inner, p))
    } else if (name == "turbine") {
        # F at each inspection time by isotonic regression; the innermost
        # intervals run from one inspection time to the next (none found
        # cracked at the first, 4: F(4) = 0 and no interval ends there).
        h <- turbine$hours
        Fh <- pava(turbine$failed / turbine$inspected, turbine$inspected)
        stopifnot(Fh[1] == 0, nrow(inner) == length(h), all(inner$lt == h))
        p <- diff(c(Fh, 1))
        add_rows(name, "pava", inner, p, loglik_of(d, inner, p))
    } else {
        r <- em_tight(d, inner)
        add_rows(name, "em_tight", inner, r$p, r$loglik)
    }
    # survfit at each finite upper end.
    lo <- ifelse(d$lower == 0 & d$upper > 0, NA, d$lower)
    hi <- ifelse(is.infinite(d$upper), NA, d$upper)
    f <- survfit(Surv(lo, hi, type = "interval2") ~ 1, weights = d$count)
    step <- stepfun(f$time, c(1, f$surv))
    finite <- is.finite(inner$ut)
    s <- step(inner$ut[finite])
    for (j in which(finite))
        rows[[length(rows) + 1]] <- c(name, "survfit", fmt(inner$lt[j]), fmt(inner$ut[j]), "NA",
                                      fmt(s[which(which(finite) == j)]), "NA")
}
out <- do.call(rbind, rows)
colnames(out) <- c("dataset", "method", "lower", "upper", "mass", "survival", "loglik")
write.table(out, "turnbull.tsv", sep = "\t", quote = FALSE, row.names = FALSE)

# ------------------------------------------------------------- Nelson-Aalen
na_rows <- list()
for (name in c("aml", "bearings", "fluazinam", "groundbeef")) {
    d <- read_set(file.path("..", "life", paste0(name, ".csv")))
    stopifnot(all(d$lower == d$upper | is.infinite(d$upper)))
    status <- as.numeric(d$lower == d$upper)
    f <- survfit(Surv(d$lower, status) ~ 1, weights = d$count)
    at <- f$n.event > 0
    n <- f$n.risk[at]; dd <- f$n.event[at]; H <- f$cumhaz[at]; se <- f$std.chaz[at]
    stopifnot(isTRUE(all.equal(H, cumsum(dd / n), tolerance = 1e-14)),
              isTRUE(all.equal(se, sqrt(cumsum(dd / n^2)), tolerance = 1e-14)))
    for (lvl in c(0.90, 0.95)) {
        z <- qnorm((1 + lvl) / 2)
        for (i in seq_along(H))
            na_rows[[length(na_rows) + 1]] <- c(name, fmt(lvl), fmt(f$time[at][i]), n[i], dd[i], fmt(H[i]),
                                                fmt(se[i]), fmt(H[i] * exp(-z * se[i] / H[i])),
                                                fmt(H[i] * exp(z * se[i] / H[i])), fmt(exp(-H[i])))
    }
}
na_out <- do.call(rbind, na_rows)
colnames(na_out) <- c("dataset", "level", "time", "at_risk", "failed", "cumhaz", "se", "lower", "upper",
                      "reliability")
write.table(na_out, "nelson_aalen.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
