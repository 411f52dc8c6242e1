# Points of likelihood contours, by direct maximisation and root finding in
# R (Debian r-base-core, r-cran-survival), never by this project's code.
# Run from this folder:  Rscript make_reference.R   (writes contour.tsv)
#
# For each case: the maximum likelihood estimate (survreg at a tight
# tolerance, then Newton's method on a Richardson-extrapolated numerical
# gradient and Hessian), the observed information by the same Hessian, and
# on the parameters' bound scales (u, v) = (ln scale, ln shape) for the
# Weibull, (mu, ln sigma) for the log-normal, the k-th point of the contour
# at each level: on the ray (u, v) = (u0, v0) + r L (cos phi, sin phi),
# phi = 2 pi k / n, L the lower Cholesky factor of the inverse information
# of (u, v), at the first r where the profile log-likelihood has fallen by
# qchisq(level, 2) / 2 (bracketed by steps outwards from the estimate,
# then uniroot at tol 1e-12). The three-parameter Weibull profiles its
# location at each point by optimize() over [0, first failure) at tol 1e-12.
suppressMessages(library(survival))

read_set <- function(name) {
    d <- read.csv(file.path("..", "life", paste0(name, ".csv")))
    d$upper[is.na(d$upper)] <- Inf
    stopifnot(all(d$lower > 0), all(d$lower == d$upper | is.infinite(d$upper)))
    d
}

# Log-likelihood of a Weibull (scale eta, shape beta, location gamma) or a
# log-normal (mu, sigma, location gamma) of exact failures and suspensions
# with counts, the density of t itself.
loglik_weibull <- function(d, eta, beta, gamma = 0) {
    t <- d$lower - gamma
    if (any(t <= 0 & is.finite(d$upper))) return(-Inf)
    exact <- is.finite(d$upper)
    z <- (t / eta)^beta
    sum(d$count[exact] * (log(beta) - log(eta) + (beta - 1) * log(t[exact] / eta) - z[exact])) -
        sum(d$count[!exact] * z[!exact])
}
loglik_lognormal <- function(d, mu, sigma) {
    exact <- is.finite(d$upper)
    z <- (log(d$lower) - mu) / sigma
    sum(d$count[exact] * (dnorm(z[exact], log = TRUE) - log(sigma) - log(d$lower[exact]))) +
        sum(d$count[!exact] * pnorm(z[!exact], lower.tail = FALSE, log.p = TRUE))
}

# Central differences extrapolated by Richardson (four halvings).
richardson <- function(g, h) {
    a <- sapply(0:3, function(i) g(h / 2^i))
    for (m in 1:3) a <- (4^m * a[-1] - a[-length(a)]) / (4^m - 1)
    a[1]
}
gradient <- function(f, x, h = 1e-2) {
    sapply(seq_along(x), function(i) richardson(function(s) {
        e <- replace(numeric(length(x)), i, s)
        (f(x + e) - f(x - e)) / (2 * s)
    }, h))
}
hessian <- function(f, x, h = 1e-2) {
    k <- length(x)
    H <- matrix(0, k, k)
    for (i in 1:k) for (j in 1:k) {
        H[i, j] <- richardson(function(s) {
            ei <- replace(numeric(k), i, s)
            ej <- replace(numeric(k), j, s)
            (f(x + ei + ej) - f(x + ei - ej) - f(x - ei + ej) + f(x - ei - ej)) / (4 * s * s)
        }, h)
    }
    (H + t(H)) / 2
}
polish <- function(f, x) {
    for (i in 1:20) {
        step <- solve(hessian(f, x), gradient(f, x))
        x <- x - step
        if (max(abs(step)) < 1e-13) break
    }
    x
}

# The contour points of f (a log-likelihood of the bound scales) around its
# maximum x0.
contour_points <- function(f, x0, cov, level, n) {
    drop <- qchisq(level, 2) / 2
    L <- t(chol(cov))
    top <- f(x0)
    r0 <- sqrt(2 * drop)
    t(sapply(0:(n - 1), function(k) {
        phi <- 2 * pi * k / n
        dir <- as.vector(L %*% c(cos(phi), sin(phi)))
        g <- function(r) f(x0 + r * dir) - (top - drop)
        inside <- 0
        r <- 0.5 * r0
        while (g(r) > 0) { inside <- r; r <- r * 1.4 }
        root <- uniroot(g, c(inside, r), tol = 1e-12)$root
        x0 + root * dir
    }))
}

rows <- list()
add_case <- function(dataset, model, first, second, logs, f, x0, cov, levels, n) {
    for (level in levels) {
        p <- contour_points(f, x0, cov, level, n)
        values <- cbind(if (logs[1]) exp(p[, 1]) else p[, 1], if (logs[2]) exp(p[, 2]) else p[, 2])
        rows[[length(rows) + 1]] <<- data.frame(dataset = dataset, model = model, first = first,
            second = second, level = level, n = n, k = 0:(n - 1),
            first_value = sprintf("%.15g", values[, 1]), second_value = sprintf("%.15g", values[, 2]))
    }
}
tight <- survreg.control(rel.tolerance = 1e-13, iter.max = 200)

# Weibull of the ball bearings (Lieblein and Zelen 1956; complete).
bearings <- read_set("bearings")
w <- survreg(Surv(lower, rep(1, nrow(bearings))) ~ 1, data = bearings, weights = count, dist = "weibull",
             control = tight)
fw <- function(x) loglik_weibull(bearings, exp(x[1]), exp(x[2]))
xw <- polish(fw, c(coef(w)[[1]], -log(w$scale)))
add_case("bearings", "weibull", "scale", "shape", c(TRUE, TRUE), fw, xw, solve(-hessian(fw, xw)), c(0.5, 0.9, 0.95), 12)

# Log-normal of the leukaemia remission times (survival's aml; censored).
aml <- read_set("aml")
status <- as.numeric(is.finite(aml$upper))
l <- survreg(Surv(lower, status) ~ 1, data = aml, weights = count, dist = "lognormal", control = tight)
fl <- function(x) loglik_lognormal(aml, x[1], exp(x[2]))
xl <- polish(fl, c(coef(l)[[1]], log(l$scale)))
add_case("aml", "lognormal", "mu", "sigma", c(FALSE, TRUE), fl, xl, solve(-hessian(fl, xl)), c(0.5, 0.9, 0.95), 12)

# Weibull of aml (censored), a second censored case on the other family.
status <- as.numeric(is.finite(aml$upper))
wa <- survreg(Surv(lower, status) ~ 1, data = aml, weights = count, dist = "weibull", control = tight)
fwa <- function(x) loglik_weibull(aml, exp(x[1]), exp(x[2]))
xwa <- polish(fwa, c(coef(wa)[[1]], -log(wa$scale)))
add_case("aml", "weibull", "scale", "shape", c(TRUE, TRUE), fwa, xwa, solve(-hessian(fwa, xwa)), c(0.9), 12)

# Three-parameter Weibull of the bearings: (ln scale, ln shape) with the
# location maximised over [0, first failure) at each point.
t1 <- min(bearings$lower)
f3 <- function(x) loglik_weibull(bearings, exp(x[1]), exp(x[2]), x[3])
x3 <- optim(c(log(60), log(1.5), 10), function(x) -f3(x), method = "Nelder-Mead",
            control = list(reltol = 1e-14, maxit = 20000))$par
x3 <- polish(f3, x3)
stopifnot(x3[3] > 0, x3[3] < t1)
cov3 <- solve(-hessian(f3, x3))[1:2, 1:2]
fp <- function(x) optimize(function(g) f3(c(x, g)), c(0, t1 * (1 - 1e-9)), maximum = TRUE, tol = 1e-12)$objective
add_case("bearings", "weibull3", "scale", "shape", c(TRUE, TRUE), fp, x3[1:2], cov3, c(0.5), 12)

out <- do.call(rbind, rows)
write.table(out, "contour.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
cat("wrote", nrow(out), "points\n")
cat("weibull3 estimate:", exp(x3[1]), exp(x3[2]), x3[3], "\n")
