# Regenerates the reference values of the competing-modes fits with R
# (Debian r-base-core, r-cran-survival). Run from this folder:
#     Rscript make_reference.R
# It writes the simulated data sets pump.csv (exact failures and
# suspensions) and inspected.csv (some failures found between inspections),
# and modes.tsv with the values below.
#
# The data are simulated here (no published data set labels its failures by
# mode), with set.seed(20261226): 60 pumps, each with a seal that wears out
# (Weibull, shape 3.2, scale 1400 h) and a bearing that fails early or at
# random (Weibull, shape 0.9, scale 4000 h), and a controller with a
# log-normal life (mu 7.4, sigma 0.6) as a third mode; the test ends at
# 1500 h and 8 pumps are withdrawn at uniform times before. Each pump's row
# is its first failure and its mode, or its withdrawal or the end.
# inspected.csv takes the same pumps, but the first 24 are inspected every
# 250 h: their failures are known only to lie between two inspections (the
# first interval from 0 is left-censored), their withdrawals are exact.
#
# Each mode's fit: survreg on the mode's data set, its own failures as they
# are and every other mode's failure censored at the lowest time the unit is
# known to have lived (its time; the lower end of an interval; 0, i.e. no
# information, for a left-censored one), maximised to tight tolerances
# (rel.tolerance 1e-12, toler.chol 1e-15; the script stops if one does not converge); vcov(fit), the inverse of the
# observed information in (Intercept, Log(scale)), gives each mode's Fisher
# variance of H_i(t) = -ln S_i(t) by the delta method on the analytic
# gradient of H_i in (mu, ln sigma). The system: H = sum H_i, F = 1 - exp(-H),
# Fisher bounds on ln H with Var H = sum Var H_i, k = qnorm((1 + level) / 2);
# B lives: uniroot of F(t) = p (tol 1e-14 relative), their bounds the roots
# of the bound curves at p.

suppressPackageStartupMessages(library(survival))
fmt <- function(x) sprintf("%.15g", x)

set.seed(20261226)
n <- 60
seal <- rweibull(n, shape = 3.2, scale = 1400)
bearing <- rweibull(n, shape = 0.9, scale = 4000)
controller <- rlnorm(n, meanlog = 7.4, sdlog = 0.6)
withdrawn <- rep(Inf, n)
withdrawn[sample(n, 8)] <- runif(8, 100, 1500)
end <- pmin(1500, withdrawn)
first <- pmin(seal, bearing, controller)
mode <- ifelse(first > end, "", ifelse(first == seal, "seal", ifelse(first == bearing, "bearing", "controller")))
time <- signif(pmin(first, end), 6)
pump <- data.frame(time = time, mode = mode)
write.csv(pump, "pump.csv", row.names = FALSE, quote = FALSE)

# Inspected: the first 24 pumps' failures between inspections every 250 h.
lower <- time
upper <- time
for (i in 1:24) {
    if (mode[i] != "") {
        lower[i] <- 250 * floor(time[i] / 250)
        upper[i] <- lower[i] + 250
    }
}
upper[mode == ""] <- NA
inspected <- data.frame(lower = lower, upper = upper, mode = mode)
write.table(inspected, "inspected.csv", sep = ",", row.names = FALSE, quote = FALSE, na = "")

# A mode's data set for survreg's interval2: left NA = left-censored, right
# NA = right-censored.
mode_surv <- function(lower, upper, mode, m) {
    own <- mode == m
    l <- as.numeric(lower)
    u <- as.numeric(ifelse(own, upper, NA))
    l[own & l == 0] <- NA
    # another mode's left-censored failure: alive at 0, no information
    l[!own & mode != "" & lower == 0] <- 0
    Surv(l, u, type = "interval2")
}

dists <- list(weibull = "weibull", lognormal = "lognormal")
# Standard family: ln S and its derivative in z.
logS <- function(dist, z) if (dist == "weibull") -exp(z) else pnorm(z, lower.tail = FALSE, log.p = TRUE)
hazard_z <- function(dist, z) if (dist == "weibull") exp(z) else dnorm(z) / pnorm(z, lower.tail = FALSE)

fit_modes <- function(lower, upper, mode, models) {
    out <- list()
    for (m in names(models)) {
        # A unit alive at 0 tells nothing (and survreg takes no time 0 for
        # the log models): it is left out here, with the same likelihood.
        keep <- !(mode != m & mode != "" & lower == 0)
        s <- mode_surv(lower, upper, mode, m)[keep]
        f <- survreg(s ~ 1, dist = models[[m]],
                     control = survreg.control(rel.tolerance = 1e-12, toler.chol = 1e-15, maxiter = 1000))
        if (f$iter >= 1000) stop("survreg did not converge for ", m)
        out[[m]] <- list(dist = models[[m]], mu = unname(coef(f)[1]), sigma = f$scale, V = vcov(f),
                         loglik = f$loglik[2], failures = sum(mode == m))
    }
    out
}

# H and Var H of the system at t.
system_at <- function(fits, t) {
    H <- 0; V <- 0
    for (f in fits) {
        z <- (log(t) - f$mu) / f$sigma
        Hi <- -logS(f$dist, z)
        dz <- c(-1 / f$sigma, -z)           # d z / d (mu, ln sigma)
        g <- hazard_z(f$dist, z) * dz       # d H_i / d (mu, ln sigma)
        H <- H + Hi
        V <- V + drop(t(g) %*% f$V %*% g)
    }
    c(H = H, V = V)
}

rows <- list()
add <- function(dataset, case, quantity, what, value) {
    rows[[length(rows) + 1]] <<- data.frame(dataset = dataset, case = case, quantity = quantity, what = what,
                                           value = fmt(value))
}

cases <- list(
    list(dataset = "pump", case = "weibull", models = list(bearing = "weibull", controller = "weibull", seal = "weibull")),
    list(dataset = "pump", case = "mixed", models = list(bearing = "weibull", controller = "lognormal", seal = "weibull")),
    list(dataset = "inspected", case = "weibull", models = list(bearing = "weibull", controller = "weibull", seal = "weibull")))
level <- 0.9
k <- qnorm((1 + level) / 2)
for (cs in cases) {
    if (cs$dataset == "pump") {
        lo <- pump$time; up <- ifelse(pump$mode == "", NA, pump$time); md <- pump$mode
    } else {
        lo <- inspected$lower; up <- inspected$upper; md <- inspected$mode
    }
    fits <- fit_modes(lo, up, md, cs$models)
    for (m in names(fits)) {
        f <- fits[[m]]
        add(cs$dataset, cs$case, m, "failures", f$failures)
        add(cs$dataset, cs$case, m, "loglik", f$loglik)
        if (f$dist == "weibull") {
            add(cs$dataset, cs$case, m, "scale", exp(f$mu))
            add(cs$dataset, cs$case, m, "shape", 1 / f$sigma)
        } else {
            add(cs$dataset, cs$case, m, "mu", f$mu)
            add(cs$dataset, cs$case, m, "sigma", f$sigma)
        }
    }
    add(cs$dataset, cs$case, "system", "loglik", sum(sapply(fits, function(f) f$loglik)))
    for (t in c(100, 500, 1000, 1500, 3000)) {
        hv <- system_at(fits, t)
        H <- hv[["H"]]; se <- sqrt(hv[["V"]])
        add(cs$dataset, cs$case, "system", paste0("F@", t), -expm1(-H))
        add(cs$dataset, cs$case, "system", paste0("lower@", t), -expm1(-H * exp(-k * se / H)))
        add(cs$dataset, cs$case, "system", paste0("upper@", t), -expm1(-H * exp(k * se / H)))
    }
    for (b in c(1, 10, 50)) {
        p <- b / 100
        target <- log(-log1p(-p))
        g <- function(t, s) {
            hv <- system_at(fits, t)
            log(hv[["H"]]) + (if (s == 0) 0 else s * k * sqrt(hv[["V"]]) / hv[["H"]]) - target
        }
        est <- uniroot(function(t) g(t, 0), c(1, 1e6), tol = 1e-10, maxiter = 1000)$root
        est <- uniroot(function(t) g(t, 0), c(est * 0.9, est * 1.1), tol = est * 1e-14, maxiter = 1000)$root
        lo_b <- uniroot(function(t) g(t, 1), c(est * 1e-3, est), tol = est * 1e-14, maxiter = 1000)$root
        up_b <- uniroot(function(t) g(t, -1), c(est, est * 1e3), tol = est * 1e-14, maxiter = 1000)$root
        add(cs$dataset, cs$case, "system", paste0("B", b), est)
        add(cs$dataset, cs$case, "system", paste0("B", b, ".lower"), lo_b)
        add(cs$dataset, cs$case, "system", paste0("B", b, ".upper"), up_b)
    }
}
out <- do.call(rbind, rows)
write.table(out, "modes.tsv", sep = "\t", row.names = FALSE, quote = FALSE)
