# Regenerates the reference values of the life-data fits with R's survival
# and fitdistrplus packages (Debian r-base-core, r-cran-survival,
# r-cran-fitdistrplus). Run from this folder:
#     Rscript make_reference.R
# It writes DATASET.csv for each data set, fits.tsv, ranks.tsv and km.tsv.
#
# Conventions (the tests read them):
# * Likelihood: a unit failed at t contributes the density f(t) of the time
#   itself (not of ln t), a suspension at t the survival S(t), a
#   left-censored unit F(upper), an interval unit F(upper) - F(lower).
#   For the normal model a left-censored unit has no lower limit.
#   survreg's log-likelihood is the same quantity; the script checks it.
# * Fisher bounds: normal quantiles on the log of a positive quantity
#   (Weibull scale, shape and B lives; exponential rate, mean and B lives;
#   normal sd; log-normal sigma, mean, sd and B lives), linear on the
#   normal mean, the normal B lives and the log-normal mu. The covariance
#   is survreg's, the inverse of the observed information at the estimate.
# * Likelihood-ratio bounds: the values of the quantity where its profile
#   log-likelihood falls qchisq(level, 1) / 2 below the maximum.
# * Rank regression: Johnson's adjusted ranks (units sorted by time, a
#   failure before a suspension at the same time), Benard's median rank
#   (j - 0.3) / (n + 0.4), least squares by lm. "rr" regresses the time axis
#   on the probability axis, "rry" the probability axis on the time axis.
#   The exponential model has one parameter: a line through the origin of
#   the plot of t against -ln(1 - F) (rr: t = mean * y, rry: y = rate * t);
#   its r is the Pearson correlation of the plotted points, as for the
#   other models.
# * Weibull 3-parameter: rank regression takes the location in [0, first
#   failure) that maximises r; the likelihood profiles the location over
#   the same range; a fit whose maximum lies on the boundary is left out.
# * AICc = -2 loglik + 2k + 2k(k+1)/(n-k-1), BIC = -2 loglik + k ln n, n the
#   number of units; the rank-regression fits are evaluated at their
#   estimate with the same k.
# * Anderson-Darling, complete data only:
#   A2 = -n - (1/n) sum (2i-1) [ln F(x_i) + ln(1 - F(x_{n+1-i}))].
# * Kaplan-Meier: survfit with Greenwood's variance, conf.type = "log"
#   (bounds exp(ln S -+ z se(ln S)), the upper clipped at 1); se is the
#   standard error of S itself.
# * ranks.tsv: for each time with failures, the number failed there, the
#   adjusted rank and Benard's median rank of the last of them, and the
#   beta-binomial bounds beta(j, n - j + 1) quantiles (qbeta) at the
#   adjusted rank j: two-sided at 0.90, one-sided lower and upper at 0.95.

suppressPackageStartupMessages({
    library(survival)
    library(fitdistrplus)
})

level <- 0.90
b_percent <- c(1, 10, 50)
fmt <- function(x) sprintf("%.15g", x)

# ---------------------------------------------------------------- data sets
# Each is a data frame lower, upper, count: exact lower == upper, suspension
# upper = Inf, left-censored lower = 0 (NA for survreg), interval both ends.
datasets <- list()

# Lieblein, J. and Zelen, M. (1956), "Statistical investigation of the
# fatigue life of deep-groove ball bearings", J. Res. Nat. Bur. Standards
# 57(5), 273-316: 23 lives in millions of revolutions. Complete.
bearings <- c(17.88, 28.92, 33.00, 41.52, 42.12, 45.60, 48.48, 51.84, 51.96,
              54.12, 55.56, 67.80, 68.64, 68.64, 68.88, 84.12, 93.12, 98.64,
              105.12, 105.84, 127.92, 128.04, 173.40)
datasets$bearings <- data.frame(lower = bearings, upper = bearings, count = 1)

# survival's `aml`: weeks to relapse of acute myelogenous leukaemia
# (Miller 1981, Survival Analysis), both groups; right-censored, with a tie
# of a failure and a suspension at 13 and of two failures at 5 and at 8.
datasets$aml <- data.frame(lower = aml$time,
                           upper = ifelse(aml$status == 1, aml$time, Inf),
                           count = 1)

# fitdistrplus's `fluazinam`: EC50 of fluazinam for 14 strains (Hose and
# Van den Brink), exact and right-censored.
data(fluazinam)
datasets$fluazinam <- data.frame(lower = fluazinam$left,
                                 upper = ifelse(is.na(fluazinam$right), Inf, fluazinam$right),
                                 count = 1)

# fitdistrplus's `groundbeef`: 254 serving sizes of ground beef patties
# (g), complete, grouped here by value with counts.
data(groundbeef)
gb <- table(groundbeef$serving)
datasets$groundbeef <- data.frame(lower = as.numeric(names(gb)),
                                  upper = as.numeric(names(gb)),
                                  count = as.integer(gb))

# fitdistrplus's `salinity`: salinity tolerance (LC50) of 108 riverine
# macro-invertebrates (Kefford et al. 2007): exact, right- and
# interval-censored.
data(salinity)
datasets$salinity <- data.frame(lower = salinity$left,
                                upper = ifelse(is.na(salinity$right), Inf, salinity$right),
                                count = 1)

# fitdistrplus's `smokedfish`: Listeria monocytogenes in 105 samples of
# smoked fish (CFU/g, Busschaert et al. 2010): left-, interval- and
# right-censored and exact.
data(smokedfish)
datasets$smokedfish <- data.frame(lower = ifelse(is.na(smokedfish$left), 0, smokedfish$left),
                                  upper = ifelse(is.na(smokedfish$right), Inf, smokedfish$right),
                                  count = 1)

# Grouped on the same time as the file: identical rows merged with counts.
for (name in names(datasets)) {
    d <- datasets[[name]]
    key <- paste(d$lower, d$upper)
    agg <- aggregate(d$count, by = list(lower = d$lower, upper = d$upper), FUN = sum)
    agg <- agg[order(agg$lower, agg$upper), ]
    datasets[[name]] <- data.frame(lower = agg$lower, upper = agg$upper, count = agg$x)
    rm(key)
}

write_dataset <- function(name, d) {
    num <- function(x) ifelse(is.finite(x), fmt(x), "")
    lower <- ifelse(d$lower == 0 & d$upper != d$lower, "", num(d$lower))
    lines <- c("lower,upper,count", paste(lower, num(d$upper), d$count, sep = ","))
    writeLines(lines, paste0(name, ".csv"))
}
for (name in names(datasets)) write_dataset(name, datasets[[name]])

kind <- function(d) {
    ifelse(d$lower == d$upper, "exact",
           ifelse(is.infinite(d$upper), "right", ifelse(d$lower == 0, "left", "interval")))
}
complete <- function(d) all(kind(d) == "exact")
right_only <- function(d) all(kind(d) %in% c("exact", "right"))

# ------------------------------------------------------------------ models
# Every two-parameter model as a location-scale family of u = ln t (or t):
# F(t) = G((u - m) / s).
family <- list(
    weibull   = list(tr = log, G = function(z) -expm1(-exp(z)), dens = "sev",
                     q = function(p) log(-log1p(-p))),
    lognormal = list(tr = log, G = pnorm, dens = "norm", q = qnorm),
    normal    = list(tr = identity, G = pnorm, dens = "norm", q = qnorm)
)

# Log-likelihood of a location-scale model at (m, s), optionally shifted by
# a location gamma (Weibull 3-parameter).
loglik_ls <- function(model, d, m, s, gamma = 0) {
    f <- family[[model]]
    k <- kind(d)
    ll <- numeric(nrow(d))
    lo <- d$lower - gamma
    up <- d$upper - gamma
    Fz <- function(t) if (model == "normal") pnorm((t - m) / s) else ifelse(t <= 0, 0, f$G((log(t) - m) / s))
    # The survival function and its log computed directly, not as 1 - F,
    # which loses every digit far in the upper tail.
    logSz <- function(t) {
        if (model == "normal") return(pnorm((t - m) / s, lower.tail = FALSE, log.p = TRUE))
        if (t <= 0) return(0)
        z <- (log(t) - m) / s
        if (model == "weibull") -exp(z) else pnorm(z, lower.tail = FALSE, log.p = TRUE)
    }
    between <- function(a, b) if (Fz(a) > 0.5) exp(logSz(a)) - exp(logSz(b)) else Fz(b) - Fz(a)
    for (i in seq_len(nrow(d))) {
        ll[i] <- switch(k[i],
            exact = {
                t <- lo[i]
                if (model == "weibull") {
                    z <- (log(t) - m) / s
                    z - exp(z) - log(s) - log(t)
                } else if (model == "lognormal") {
                    dnorm((log(t) - m) / s, log = TRUE) - log(s) - log(t)
                } else dnorm((t - m) / s, log = TRUE) - log(s)
            },
            right = logSz(lo[i]),
            left = log(Fz(up[i])),
            interval = log(between(lo[i], up[i])))
    }
    sum(d$count * ll)
}

loglik_exp <- function(d, mean) {
    k <- kind(d)
    r <- 1 / mean
    ll <- ifelse(k == "exact", log(r) - r * d$lower,
          ifelse(k == "right", -r * d$lower,
          ifelse(k == "left", log(-expm1(-r * d$upper)),
                 log(exp(-r * d$lower) - exp(-r * d$upper)))))
    sum(d$count * ll)
}

surv_of <- function(d) {
    left <- ifelse(kind(d) == "left", NA, d$lower)
    right <- ifelse(is.infinite(d$upper), NA, d$upper)
    Surv(left, right, type = "interval2")
}

# ------------------------------------------------------------------ output
rows <- list()
emit <- function(dataset, model, method, bounds, lvl, quantity, value) {
    if (!is.finite(value)) stop(paste("non-finite", dataset, model, method, quantity))
    rows[[length(rows) + 1]] <<- c(dataset, model, method, bounds, lvl, quantity, fmt(value))
}
emit_interval <- function(ds, model, method, bounds, quantity, lo, up) {
    emit(ds, model, method, bounds, fmt(level), paste0(quantity, ".lower"), lo)
    emit(ds, model, method, bounds, fmt(level), paste0(quantity, ".upper"), up)
}

units_of <- function(d) sum(d$count)
n_par <- c(weibull = 2, weibull3 = 3, exponential = 1, normal = 2, lognormal = 2)
emit_criteria <- function(ds, model, method, d, ll) {
    k <- n_par[[model]]
    n <- units_of(d)
    emit(ds, model, method, "-", "-", "loglik", ll)
    emit(ds, model, method, "-", "-", "aicc", -2 * ll + 2 * k + 2 * k * (k + 1) / (n - k - 1))
    emit(ds, model, method, "-", "-", "bic", -2 * ll + k * log(n))
}

anderson_darling <- function(d, cdf) {
    x <- sort(rep(d$lower, d$count))
    n <- length(x)
    Fx <- cdf(x)
    i <- seq_len(n)
    -n - sum((2 * i - 1) * (log(Fx) + log1p(-rev(Fx)))) / n
}

# Parameters of a model in the (m, s) form.
named_parameters <- function(model, m, s, gamma = 0) {
    switch(model,
        weibull = c(scale = exp(m), shape = 1 / s),
        weibull3 = c(scale = exp(m), shape = 1 / s, location = gamma),
        normal = c(mean = m, sd = s),
        lognormal = c(mu = m, sigma = s, mean = exp(m + s^2 / 2),
                      sd = exp(m + s^2 / 2) * sqrt(expm1(s^2))))
}
b_life <- function(model, m, s, p, gamma = 0) {
    switch(model,
        weibull = exp(m + s * family$weibull$q(p)),
        weibull3 = gamma + exp(m + s * family$weibull$q(p)),
        lognormal = exp(m + s * qnorm(p)),
        normal = m + s * qnorm(p))
}
cdf_of <- function(model, m, s, gamma = 0) {
    switch(model,
        weibull = function(t) pweibull(t, 1 / s, exp(m)),
        weibull3 = function(t) pweibull(t - gamma, 1 / s, exp(m)),
        lognormal = function(t) plnorm(t, m, s),
        normal = function(t) pnorm(t, m, s))
}

# survreg's log-likelihood at a given estimate (no iterations), a check of
# the one computed here.
survreg_loglik <- function(model, d, m, s, gamma = 0) {
    dd <- d
    dd$lower <- ifelse(kind(d) == "left", 0, d$lower - gamma)
    dd$upper <- d$upper - gamma
    dist <- if (model == "normal") "gaussian" else model
    if (model == "exponential") {
        sr <- survreg(surv_of(dd) ~ 1, weights = d$count, dist = "exponential", init = m,
                      control = survreg.control(maxiter = 0))
    } else {
        sr <- survreg(surv_of(dd) ~ 1, weights = d$count, dist = dist, init = c(m, log(s)),
                      control = survreg.control(maxiter = 0))
    }
    sr$loglik[2]
}
check_loglik <- function(ll, ref, what) {
    if (abs(ll - ref) > 1e-9 * abs(ref)) stop(paste("loglik disagrees with survreg:", what, ll, ref))
}

emit_point <- function(ds, model, method, d, m, s, gamma = 0) {
    p <- named_parameters(model, m, s, gamma)
    for (q in names(p)) emit(ds, model, method, "-", "-", q, p[[q]])
    for (b in b_percent) emit(ds, model, method, "-", "-", paste0("B", b), b_life(model, m, s, b / 100, gamma))
    base <- if (model == "weibull3") "weibull" else model
    ll <- loglik_ls(base, d, m, s, gamma)
    check_loglik(ll, survreg_loglik(base, d, m, s, gamma), paste(ds, model, method))
    emit_criteria(ds, model, method, d, ll)
    if (complete(d)) emit(ds, model, method, "-", "-", "ad", anderson_darling(d, cdf_of(model, m, s, gamma)))
    ll
}

# ---------------------------------------------------------- rank regression
# Units sorted by time, failures before suspensions at equal times;
# Johnson's adjusted rank of each failure and Benard's median rank.
median_ranks <- function(d) {
    t <- rep(d$lower, d$count)
    failed <- rep(kind(d) == "exact", d$count)
    o <- order(t, !failed)
    t <- t[o]
    failed <- failed[o]
    n <- length(t)
    prev <- 0
    ft <- c()
    mr <- c()
    for (i in seq_len(n)) {
        if (failed[i]) {
            reverse <- n - i + 1
            prev <- prev + (n + 1 - prev) / (1 + reverse)
            ft <- c(ft, t[i])
            mr <- c(mr, (prev - 0.3) / (n + 0.4))
        }
    }
    list(t = ft, F = mr)
}

# Least-squares line x = a + b y (rr) or y = a + b x (rry) of the plot of a
# location-scale model; returns (m, s) and r.
rr_fit <- function(model, ranks, method, gamma = 0) {
    f <- family[[model]]
    x <- f$tr(ranks$t - gamma)
    y <- f$q(ranks$F)
    if (method == "rr") {
        cf <- coef(lm(x ~ y))
        m <- cf[[1]]
        s <- cf[[2]]
    } else {
        cf <- coef(lm(y ~ x))
        s <- 1 / cf[[2]]
        m <- -cf[[1]] * s
    }
    list(m = m, s = s, r = cor(x, y))
}

for (ds in names(datasets)) {
    d <- datasets[[ds]]
    if (!right_only(d)) next
    ranks <- median_ranks(d)
    for (method in c("rr", "rry")) {
        for (model in c("weibull", "lognormal", "normal")) {
            fit <- rr_fit(model, ranks, method)
            emit(ds, model, method, "-", "-", "r", fit$r)
            emit_point(ds, model, method, d, fit$m, fit$s)
        }
        # Exponential: a line through the origin of t against -ln(1 - F).
        y <- -log1p(-ranks$F)
        t <- ranks$t
        mean <- if (method == "rr") coef(lm(t ~ 0 + y))[[1]] else 1 / coef(lm(y ~ 0 + t))[[1]]
        emit(ds, "exponential", method, "-", "-", "r", cor(t, y))
        emit(ds, "exponential", method, "-", "-", "rate", 1 / mean)
        emit(ds, "exponential", method, "-", "-", "mean", mean)
        for (b in b_percent) emit(ds, "exponential", method, "-", "-", paste0("B", b), -mean * log1p(-b / 100))
        ll <- loglik_exp(d, mean)
        check_loglik(ll, survreg_loglik("exponential", d, log(mean), 1), paste(ds, "exponential", method))
        emit_criteria(ds, "exponential", method, d, ll)
        if (complete(d)) emit(ds, "exponential", method, "-", "-", "ad", anderson_darling(d, function(x) pexp(x, 1 / mean)))
        # Weibull 3-parameter: the location in [0, first failure) with the
        # largest r.
        t1 <- min(ranks$t)
        negr <- function(g) -rr_fit("weibull", ranks, "rr", g)$r
        opt <- optimize(negr, c(0, t1), tol = 1e-12 * t1)
        g <- opt$minimum
        if (g > 1e-6 * t1 && g < t1 * (1 - 1e-6)) {
            fit <- rr_fit("weibull", ranks, method, g)
            emit(ds, "weibull3", method, "-", "-", "r", fit$r)
            emit_point(ds, "weibull3", method, d, fit$m, fit$s, g)
        } else {
            message(ds, ": weibull3 ", method, ": r has its maximum on the boundary, location ", g)
        }
    }
}

# ------------------------------------------------------- maximum likelihood
z <- qnorm(1 - (1 - level) / 2)
crit <- qchisq(level, 1) / 2
ctl <- survreg.control(rel.tolerance = 1e-13, maxiter = 200)

# Where a quantity's profile log-likelihood crosses llmax - crit, searched
# on the log of a positive quantity. prof(q) is the profile at q.
lr_interval <- function(prof, est, se, llmax, positive) {
    g <- function(q) prof(q) - (llmax - crit)
    to <- if (positive) function(u) exp(u) else identity
    u0 <- if (positive) log(est) else est
    step <- if (positive) max(se / est, 1e-3) else max(se, 1e-3 * abs(est))
    side <- function(dir) {
        k <- 1
        while (g(to(u0 + dir * k * step)) > 0) {
            k <- k * 2
            if (k > 2^20) stop("no bracket for a likelihood-ratio bound")
        }
        r <- uniroot(function(u) g(to(u)), sort(c(u0, u0 + dir * k * step)), tol = 1e-13 * max(1, abs(u0)))
        to(r$root)
    }
    c(side(-1), side(1))
}

# Profile over the nuisance (m given s, or s given m) by a one-dimensional
# maximisation on log s or m around the estimate.
prof_given_m <- function(ll, m, s_hat) {
    f <- function(ls) ll(m, exp(ls))
    suppressWarnings(optimize(f, log(s_hat) + c(-6, 6), maximum = TRUE, tol = 1e-12))$objective
}
prof_given_s <- function(ll, s, m_hat, scale) {
    f <- function(m) ll(m, s)
    suppressWarnings(optimize(f, m_hat + c(-50, 50) * scale, maximum = TRUE, tol = 1e-12 * max(1, abs(m_hat))))$objective
}
# Profile of a quantity q where m = mu_of(q, s), nuisance s.
prof_mu_of <- function(ll, mu_of, s_hat) {
    function(q) {
        f <- function(ls) ll(mu_of(q, exp(ls)), exp(ls))
        suppressWarnings(optimize(f, log(s_hat) + c(-6, 6), maximum = TRUE, tol = 1e-12))$objective
    }
}

for (ds in names(datasets)) {
    d <- datasets[[ds]]
    y <- surv_of(d)
    w <- d$count
    for (model in c("weibull", "lognormal", "normal")) {
        dist <- if (model == "normal") "gaussian" else model
        sr <- survreg(y ~ 1, weights = w, dist = dist, control = ctl)
        m <- coef(sr)[[1]]
        s <- sr$scale
        V <- vcov(sr) # of (m, log s)
        ll <- emit_point(ds, model, "mle", d, m, s)
        if (abs(ll - sr$loglik[2]) > 1e-8 * abs(ll)) stop(paste("loglik disagrees with survreg:", ds, model))
        LL <- function(mm, ss) loglik_ls(model, d, mm, ss)

        # Fisher bounds.
        fish <- list()
        log_bound <- function(est, var) exp(log(est) + c(-1, 1) * z * sqrt(var))
        lin_bound <- function(est, var) est + c(-1, 1) * z * sqrt(var)
        if (model == "weibull") {
            fish$scale <- log_bound(exp(m), V[1, 1])
            fish$shape <- log_bound(1 / s, V[2, 2])
        } else if (model == "normal") {
            fish$mean <- lin_bound(m, V[1, 1])
            fish$sd <- log_bound(s, V[2, 2])
        } else {
            fish$mu <- lin_bound(m, V[1, 1])
            fish$sigma <- log_bound(s, V[2, 2])
            gm <- c(1, s^2)
            fish$mean <- log_bound(exp(m + s^2 / 2), drop(t(gm) %*% V %*% gm))
            gs <- c(1, s^2 + s^2 * exp(s^2) / expm1(s^2))
            fish$sd <- log_bound(exp(m + s^2 / 2) * sqrt(expm1(s^2)), drop(t(gs) %*% V %*% gs))
        }
        for (b in b_percent) {
            wq <- family[[model]]$q(b / 100)
            gb <- c(1, s * wq)
            v <- drop(t(gb) %*% V %*% gb)
            est <- b_life(model, m, s, b / 100)
            fish[[paste0("B", b)]] <- if (model == "normal") lin_bound(est, v) else exp(log(est) + c(-1, 1) * z * sqrt(v))
        }
        for (q in names(fish)) emit_interval(ds, model, "mle", "fisher", q, fish[[q]][1], fish[[q]][2])

        # Likelihood-ratio bounds.
        sem <- sqrt(V[1, 1])
        lr <- list()
        if (model == "weibull") {
            lr$scale <- lr_interval(function(q) prof_given_m(LL, log(q), s), exp(m), exp(m) * sem, ll, TRUE)
            lr$shape <- lr_interval(function(q) prof_given_s(LL, 1 / q, m, sem), 1 / s, sqrt(V[2, 2]) / s, ll, TRUE)
        } else if (model == "normal") {
            lr$mean <- lr_interval(function(q) prof_given_m(LL, q, s), m, sem, ll, FALSE)
            lr$sd <- lr_interval(function(q) prof_given_s(LL, q, m, sem), s, s * sqrt(V[2, 2]), ll, TRUE)
        } else {
            lr$mu <- lr_interval(function(q) prof_given_m(LL, q, s), m, sem, ll, FALSE)
            lr$sigma <- lr_interval(function(q) prof_given_s(LL, q, m, sem), s, s * sqrt(V[2, 2]), ll, TRUE)
            mean_t <- exp(m + s^2 / 2)
            lr$mean <- lr_interval(prof_mu_of(LL, function(q, ss) log(q) - ss^2 / 2, s),
                                   mean_t, mean_t * sem, ll, TRUE)
            sd_t <- mean_t * sqrt(expm1(s^2))
            lr$sd <- lr_interval(prof_mu_of(LL, function(q, ss) log(q) - ss^2 / 2 - log(expm1(ss^2)) / 2, s),
                                 sd_t, sd_t * sem, ll, TRUE)
        }
        for (b in b_percent) {
            wq <- family[[model]]$q(b / 100)
            est <- b_life(model, m, s, b / 100)
            mu_of <- if (model == "normal") function(q, ss) q - ss * wq else function(q, ss) log(q) - ss * wq
            se_b <- abs(diff(fish[[paste0("B", b)]])) / (2 * z)
            lr[[paste0("B", b)]] <- lr_interval(prof_mu_of(LL, mu_of, s), est,
                                                if (model == "normal") se_b else se_b, ll, model != "normal")
        }
        for (q in names(lr)) emit_interval(ds, model, "mle", "lr", q, lr[[q]][1], lr[[q]][2])
    }

    # Exponential: survreg's intercept is ln(mean).
    # survreg's Newton steps can wander on widely spread censored data, so
    # the maximum is found by optimize on ln(mean) and survreg, started
    # there, supplies the covariance.
    t_all <- c(d$lower[d$lower > 0], d$upper[is.finite(d$upper)])
    lm_hat <- optimize(function(u) loglik_exp(d, exp(u)), log(range(t_all)) + c(-5, 5),
                       maximum = TRUE, tol = 1e-14)$maximum
    sr <- survreg(y ~ 1, weights = w, dist = "exponential", control = ctl, init = lm_hat)
    if (sr$iter >= ctl$maxiter) stop(paste("survreg did not converge:", ds, "exponential"))
    mean <- exp(coef(sr)[[1]])
    v <- vcov(sr)[1, 1]
    emit(ds, "exponential", "mle", "-", "-", "rate", 1 / mean)
    emit(ds, "exponential", "mle", "-", "-", "mean", mean)
    for (b in b_percent) emit(ds, "exponential", "mle", "-", "-", paste0("B", b), -mean * log1p(-b / 100))
    ll <- loglik_exp(d, mean)
    if (abs(ll - sr$loglik[2]) > 1e-8 * abs(ll)) stop(paste("loglik disagrees with survreg:", ds, "exponential", ll, sr$loglik[2], sr$iter))
    emit_criteria(ds, "exponential", "mle", d, ll)
    if (complete(d)) emit(ds, "exponential", "mle", "-", "-", "ad", anderson_darling(d, function(x) pexp(x, 1 / mean)))
    mb <- exp(log(mean) + c(-1, 1) * z * sqrt(v))
    emit_interval(ds, "exponential", "mle", "fisher", "mean", mb[1], mb[2])
    emit_interval(ds, "exponential", "mle", "fisher", "rate", 1 / mb[2], 1 / mb[1])
    for (b in b_percent) {
        k <- -log1p(-b / 100)
        emit_interval(ds, "exponential", "mle", "fisher", paste0("B", b), k * mb[1], k * mb[2])
    }
    mlr <- lr_interval(function(q) loglik_exp(d, q), mean, mean * sqrt(v), ll, TRUE)
    emit_interval(ds, "exponential", "mle", "lr", "mean", mlr[1], mlr[2])
    emit_interval(ds, "exponential", "mle", "lr", "rate", 1 / mlr[2], 1 / mlr[1])
    for (b in b_percent) {
        k <- -log1p(-b / 100)
        emit_interval(ds, "exponential", "mle", "lr", paste0("B", b), k * mlr[1], k * mlr[2])
    }

    # Weibull 3-parameter by likelihood: the profile over the location in
    # [0, first failure); survreg fits the shifted times at each location.
    if (right_only(d)) {
        t1 <- min(d$lower[kind(d) == "exact"])
        prof <- function(g) {
            dd <- d
            dd$lower <- d$lower - g
            dd$upper <- d$upper - g
            sr <- survreg(surv_of(dd) ~ 1, weights = w, dist = "weibull", control = ctl)
            sr$loglik[2]
        }
        opt <- optimize(prof, c(0, t1), maximum = TRUE, tol = 1e-12 * t1)
        g <- opt$maximum
        if (g > 1e-6 * t1 && g < t1 * (1 - 1e-6)) {
            dd <- d
            dd$lower <- d$lower - g
            dd$upper <- d$upper - g
            sr <- survreg(surv_of(dd) ~ 1, weights = w, dist = "weibull", control = ctl)
            emit_point(ds, "weibull3", "mle", d, coef(sr)[[1]], sr$scale, g)
        } else {
            message(ds, ": weibull3 mle: the likelihood has its maximum on the boundary, location ", g)
        }
    }
}

out <- do.call(rbind, rows)
colnames(out) <- c("dataset", "model", "method", "bounds", "level", "quantity", "value")
write.table(out, "fits.tsv", sep = "\t", quote = FALSE, row.names = FALSE)

# ------------------------------------------------------------ Kaplan-Meier
km_rows <- list()
for (ds in names(datasets)) {
    d <- datasets[[ds]]
    if (!right_only(d)) next
    t <- rep(d$lower, d$count)
    status <- rep(as.integer(kind(d) == "exact"), d$count)
    for (lvl in c(0.90, 0.95)) {
        if (lvl != 0.90 && ds != "aml") next
        km <- survfit(Surv(t, status) ~ 1, conf.type = "log", conf.int = lvl)
        sm <- summary(km)
        for (i in seq_along(sm$time)) {
            lo <- sm$lower[i]
            up <- sm$upper[i]
            if (sm$surv[i] == 0) {
                lo <- 0
                up <- 0
            }
            km_rows[[length(km_rows) + 1]] <- c(ds, fmt(lvl), fmt(sm$time[i]), sm$n.risk[i], sm$n.event[i],
                                                fmt(sm$surv[i]), fmt(sm$std.err[i]), fmt(lo), fmt(up))
        }
    }
}
km_out <- do.call(rbind, km_rows)
colnames(km_out) <- c("dataset", "level", "time", "at_risk", "failed", "reliability", "se", "lower", "upper")
write.table(km_out, "km.tsv", sep = "\t", quote = FALSE, row.names = FALSE)

# --------------------------------------------------------- ranks and beta
rank_rows <- list()
for (ds in names(datasets)) {
    d <- datasets[[ds]]
    if (!right_only(d)) next
    n <- units_of(d)
    r <- median_ranks(d)
    adjusted <- r$F * (n + 0.4) + 0.3
    last <- !duplicated(r$t, fromLast = TRUE)
    counts <- as.vector(table(r$t)[as.character(r$t[last])])
    for (i in which(last)) {
        j <- adjusted[i]
        rank_rows[[length(rank_rows) + 1]] <- c(ds, fmt(r$t[i]), counts[sum(last[1:i])], fmt(j), fmt(r$F[i]),
            fmt(qbeta(0.05, j, n - j + 1)), fmt(qbeta(0.95, j, n - j + 1)),
            fmt(qbeta(0.05, j, n - j + 1)), fmt(qbeta(0.95, j, n - j + 1)))
    }
}
rank_out <- do.call(rbind, rank_rows)
colnames(rank_out) <- c("dataset", "time", "count", "adjusted_rank", "median_rank",
                        "lower90", "upper90", "lower95_one_sided", "upper95_one_sided")
write.table(rank_out, "ranks.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
