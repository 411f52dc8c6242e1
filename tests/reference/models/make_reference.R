# Regenerates the reference values of the life models loglogistic, gumbel,
# lognormal3, exponential2, gamma, weibull_mixture, weibull_competing,
# weibull_defective and lognormal_defective with R alone (Debian
# r-base-core, r-cran-survival, r-cran-fitdistrplus, r-cran-actuar). Run
# from this folder:
#     Rscript make_reference.R
# It writes DATASET.csv for each data set, fits.tsv, local_maxima.tsv,
# notes.tsv and checks.tsv (README.md says what each holds). It takes
# about 6 minutes on one core.
#
# Conventions (the tests read them):
# * Data: a CSV `lower,upper,count`; an exact failure has lower = upper, a
#   suspension an empty upper, a left-censored unit an empty lower, an
#   interval both ends; identical rows are merged with their counts.
# * Likelihood: an exact failure at t contributes the density f(t) of t
#   itself (in the data's units), a suspension S(t), a left-censored unit
#   F(upper), an interval F(upper) - F(lower); counts multiply. The terms
#   are R expressions differentiated by deriv(), so the gradient and the
#   Hessian are analytic (the gamma's censored terms: quadrature of the
#   log-moments of the density, see gamma_point); every log-likelihood is
#   checked against stats' and actuar's own densities.
# * Maxima: nlminb with the analytic gradient and Hessian from a grid of
#   starts (at least 50 for the mixture and the competing modes) at
#   relative tolerance 1e-14 in unconstrained coordinates (logs of
#   positive parameters, the logit of a proportion), then Newton steps;
#   the gradient at the end is checked. Checked against survreg
#   (loglogistic; gumbel as "extreme" on t; the log-normal where the
#   lognormal3 location is at 0) to 1e-8 and fitdistcens (gamma) to 1e-6.
# * Labels: population 1 of the mixture has the smaller scale, mode 1 of
#   the competing model the smaller shape.
# * lognormal3: the likelihood rises without bound as the location nears
#   the first recorded time; the estimate is the interior local maximum of
#   the profile in the location (mu and sigma maximised), and where the
#   profile falls from location 0 instead, the fit at location 0 (the
#   two-parameter log-normal), given without bounds of the location.
# * Fisher bounds (90 % two-sided): the inverse of the observed
#   information (minus the analytic Hessian) at the estimate, the delta
#   method with Richardson-extrapolated central differences, normal
#   quantile 1.6448536269514722, on the log of a positive quantity, the
#   logit of a proportion, linear for mu, a location and the gumbel B10.
#   A coordinate held at an end of the parameter space (the lognormal3
#   location at 0) is left out of the information.
# * Likelihood-ratio bounds (90 % two-sided): where the profile
#   log-likelihood (the other parameters maximised, over the whole
#   parameter space including its ends, such as a proportion of 1) falls
#   qchisq(0.90, 1) / 2 below the maximum; uniroot at tol 1e-12, each
#   profile point a checked maximum (see lr_bounds).
# * Rank regression (rr), exact failures and suspensions only: Johnson's
#   adjusted ranks (units sorted by time, a failure before a suspension at
#   the same time), Benard's median rank (j - 0.3) / (n + 0.4), least
#   squares of the time axis on the probability axis: loglogistic ln t on
#   logit F, gumbel t on ln(-ln(1 - F)), lognormal3 ln(t - gamma) on
#   qnorm(F) with gamma in [0, first failure) maximising r (a fit at the
#   boundary left out), exponential2 t on -ln(1 - F) (intercept gamma,
#   slope theta); r is the Pearson correlation of the plotted points.
# * exponential2 by likelihood: the estimate gamma = first failure, theta
#   = (total time beyond gamma) / failures (quantities mean_mle,
#   location_mle, loglik_mle), and the corrected theta* = (total time
#   beyond the first failure) / (failures - 1), gamma* = first failure -
#   theta* / n (quantities mean, rate, location, loglik, B10); no bounds.
# * Where the likelihood is unbounded, a maximum lies on a boundary or a
#   bound does not exist, notes.tsv says so with the evidence.
#
# Data sets and sources:
# * bearings: Lieblein and Zelen (1956), J. Res. Nat. Bur. Standards 57,
#   273-316: 23 complete lives (millions of revolutions), as
#   ../life/bearings.csv.
# * genfan, cracks, imotor170: R's survival package, data(reliability),
#   from Meeker and Escobar (1998), Statistical Methods for Reliability
#   Data, Wiley (see the comments at each below).
# * ic_lfp: Meeker (1987), "Limited failure population life tests:
#   application to integrated circuit reliability", Technometrics 29,
#   51-65.
# * tied_mixture: a constructed set of tied failures (below).
# * mixture_sim, competing_sim, gamma_sim, lognormal3_sim: simulated here
#   with R's default generator (Mersenne-Twister, Inversion, Rejection)
#   and the seeds 2301 to 2304 (the generators below).

suppressPackageStartupMessages({
    library(survival)
    library(fitdistrplus)
})
if (!requireNamespace("actuar", quietly = TRUE)) stop("the actuar package is needed")
RNGkind("Mersenne-Twister", "Inversion", "Rejection")

level <- 0.90
zq <- 1.6448536269514722 # the two-sided 90 % normal quantile of the Fisher bounds
crit <- qchisq(level, 1) / 2
fmt <- function(x) sprintf("%.17g", x)
fmt_data <- function(x) sprintf("%.15g", x)
say <- function(...) message(sprintf(...))

# ================================================================ data sets
# A data set is a data frame lower, upper, count, kind: an exact failure
# has lower == upper, a suspension upper = Inf, a left-censored unit
# lower = -Inf, an interval unit both ends finite. Identical rows are merged
# with their counts.
# Times are taken at 15 significant digits, as the CSV holds them (some of
# R's stored data sets hold a time like 460 as 459.99999999999994).
make_data <- function(lower, upper, count = 1) {
    at15 <- function(x) ifelse(is.finite(x), as.numeric(sprintf("%.15g", x)), x)
    d <- data.frame(lower = at15(lower), upper = at15(upper), count = count)
    d <- d[d$count > 0, ]
    agg <- aggregate(d$count, by = list(lower = d$lower, upper = d$upper), FUN = sum)
    key <- ifelse(is.finite(agg$lower), agg$lower, agg$upper)
    agg <- agg[order(key, agg$upper), ]
    out <- data.frame(lower = agg$lower, upper = agg$upper, count = agg$x)
    out$kind <- ifelse(out$lower == out$upper, "exact",
                ifelse(is.infinite(out$upper), "right",
                ifelse(is.infinite(out$lower), "left", "interval")))
    rownames(out) <- NULL
    out
}

datasets <- list()
source_of <- list()

# Lieblein and Zelen (1956), 23 lives of deep-groove ball bearings
# (millions of revolutions), complete; the same file as ../life/bearings.csv.
bearings <- c(17.88, 28.92, 33.00, 41.52, 42.12, 45.60, 48.48, 51.84, 51.96,
              54.12, 55.56, 67.80, 68.64, 68.64, 68.88, 84.12, 93.12, 98.64,
              105.12, 105.84, 127.92, 128.04, 173.40)
datasets$bearings <- make_data(bearings, bearings)

data(reliability, package = "survival")
# survival's `genfan`: hours of 70 diesel-engine generator fans, 12
# failures and 58 suspensions (Meeker and Escobar 1998, from Nelson 1982).
datasets$genfan <- make_data(genfan$hours, ifelse(genfan$status == 1, genfan$hours, Inf))

# survival's `cracks`: 167 turbine parts inspected at 8 times (days), the
# number found cracked at each (Meeker and Escobar 1998): the first
# inspection's finds are left-censored, the others intervals, the 73 parts
# without a crack at the last inspection suspensions.
datasets$cracks <- make_data(c(-Inf, head(cracks$days, -1), max(cracks$days)),
                             c(cracks$days, Inf),
                             c(cracks$fail, 167 - sum(cracks$fail)))

# survival's `imotor` at 170 degrees C: hours to breakdown of motor
# insulation, 7 failures and 3 suspensions (Meeker and Escobar 1998, from
# Nelson 1990).
im <- imotor[imotor$temp == 170, ]
datasets$imotor170 <- make_data(im$time, ifelse(im$status == 1, im$time, Inf))

# Meeker (1987), Technometrics 29, 51-65: 4156 integrated circuits, 28
# failures (hours) and 4128 units still running at 1370 hours.
ic_fail <- c(0.1, 0.1, 0.15, 0.6, 0.8, 0.8, 1.2, 2.5, 3, 4, 4, 6, 10, 10, 12.5,
             20, 20, 43, 43, 48, 48, 54, 74, 84, 94, 168, 263, 593)
datasets$ic_lfp <- make_data(c(ic_fail, 1370), c(ic_fail, Inf), c(rep(1, 28), 4128))

# A constructed set of 100 units (from the issue that asked for these
# models, a case some tools refuse to fit as a Weibull mixture): failures
# 1 at 2, 9 at 8, 5 at 9, 10 at 20 and 75 suspensions at 20. Its ties
# make the two-Weibull likelihoods unbounded (see notes.tsv).
datasets$tied_mixture <- make_data(c(2, 8, 9, 20, 20), c(2, 8, 9, 20, Inf), c(1, 9, 5, 10, 75))

# ---- simulated data sets (R's default generator, seeds below), times
# rounded as stated so that the CSV holds them exactly.
# Two Weibull populations, 30 % of scale 100 and shape 3, 70 % of scale
# 1500 and shape 1.5; 200 units, each with a random suspension time
# uniform on (200, 3000); times rounded to 0.1.
set.seed(2301)
n <- 200
pop1 <- runif(n) < 0.3
life <- ifelse(pop1, rweibull(n, 3, 100), rweibull(n, 1.5, 1500))
cens <- runif(n, 200, 3000)
t <- round(pmin(life, cens), 1)
datasets$mixture_sim <- make_data(t, ifelse(life <= cens, t, Inf))

# Two Weibull modes in series, mode 1 of scale 2000 and shape 0.8, mode 2
# of scale 800 and shape 4; 150 units on test to 1000 hours; times rounded
# to 0.1.
set.seed(2302)
n <- 150
life <- pmin(rweibull(n, 0.8, 2000), rweibull(n, 4, 800))
t <- round(pmin(life, 1000), 1)
datasets$competing_sim <- make_data(t, ifelse(life < 1000, t, Inf))

# Gamma of shape 2.5 and scale 40, 80 units: 30 % timed exactly (times
# rounded to 0.01), the others inspected every 25 hours to 250 hours (a
# failure before the first inspection left-censored, one after the last a
# suspension at 250).
set.seed(2303)
n <- 80
life <- rgamma(n, shape = 2.5, scale = 40)
timed <- runif(n) < 0.3
lo <- ifelse(life > 250, 250, floor(life / 25) * 25)
up <- ifelse(life > 250, Inf, lo + 25)
lo[lo == 0 & is.finite(up)] <- -Inf
lo[timed & life <= 250] <- round(life[timed & life <= 250], 2)
up[timed & life <= 250] <- lo[timed & life <= 250]
datasets$gamma_sim <- make_data(lo, up)

# Log-normal with threshold 500, mu 5 and sigma 0.6, 40 units on test to
# 800 hours; times rounded to 0.1.
set.seed(2304)
n <- 40
life <- 500 + rlnorm(n, 5, 0.6)
t <- round(pmin(life, 800), 1)
datasets$lognormal3_sim <- make_data(t, ifelse(life < 800, t, Inf))

write_data <- function(name, d) {
    num <- function(x) ifelse(is.finite(x), fmt_data(x), "")
    file <- paste0(name, ".csv")
    writeLines(c("lower,upper,count", paste(num(d$lower), num(d$upper), d$count, sep = ",")), file)
    back <- read.csv(file, colClasses = "character")
    lo <- ifelse(back$lower == "", -Inf, suppressWarnings(as.numeric(back$lower)))
    up <- ifelse(back$upper == "", Inf, suppressWarnings(as.numeric(back$upper)))
    if (!identical(lo, d$lower) || !identical(up, d$upper) || !identical(as.numeric(back$count), as.numeric(d$count)))
        stop("the CSV of ", name, " does not hold the data exactly")
}

# ================================================================== models
# Each model works in unconstrained coordinates u (logs of positive
# parameters, the logit of a proportion, linear locations). Its
# log-likelihood terms are R expressions in u and the time t (lo and up of
# an interval); deriv() makes their analytic gradient and Hessian.
#   logf: log density of an exact failure at t
#   logS: log survival of a suspension at t
#   logF: log unreliability of a left-censored unit at t
#   logI: log(F(up) - F(lo)) of an interval unit
sub <- function(e, ...) do.call(substitute, list(e, list(...)))
at <- function(e, where) sub(e, t = as.name(where))
interval_of_S <- function(S) sub(quote(log(A - B)), A = at(S, "lo"), B = at(S, "up"))
log_p <- quote(-log1p(exp(-lp)))         # ln p, p = 1 / (1 + exp(-lp))
p_of <- quote(1 / (1 + exp(-lp)))
q_of <- quote(1 / (1 + exp(lp)))         # 1 - p
half_log_2pi <- 0.918938533204672741780329736406

models <- list()

# Log-logistic: F = 1 / (1 + (t / alpha)^-beta), u = (ln alpha, ln beta).
Z <- quote(exp(lb) * (log(t) - la))
models$loglogistic <- list(
    u = c("la", "lb"),
    logf = sub(quote(lb - log(t) + Z - 2 * log1p(exp(Z))), Z = Z),
    logS = sub(quote(-log1p(exp(Z))), Z = Z),
    logF = sub(quote(-log1p(exp(-Z))), Z = Z),
    logI = interval_of_S(sub(quote(1 / (1 + exp(Z))), Z = Z)))

# Gumbel (smallest extreme value on t): u = (mu, ln sigma).
Z <- quote((t - mu) / exp(ls))
models$gumbel <- list(
    u = c("mu", "ls"),
    logf = sub(quote(Z - exp(Z) - ls), Z = Z),
    logS = sub(quote(-exp(Z)), Z = Z),
    logF = sub(quote(log(-expm1(-exp(Z)))), Z = Z),
    logI = interval_of_S(sub(quote(exp(-exp(Z))), Z = Z)))

# Three-parameter log-normal: u = (mu, ln sigma, gamma).
Z <- quote((log(t - g) - mu) / exp(ls))
models$lognormal3 <- list(
    u = c("mu", "ls", "g"),
    logf = sub(quote(-Z^2 / 2 - H - ls - log(t - g)), Z = Z, H = half_log_2pi),
    logS = sub(quote(log(pnorm(-Z))), Z = Z),
    logF = sub(quote(log(pnorm(Z))), Z = Z),
    logI = interval_of_S(sub(quote(pnorm(-Z)), Z = Z)))

# Weibull mixture: u = (logit p, ln scale1, ln shape1, ln scale2, ln shape2).
H1 <- quote(exp(exp(lb1) * (log(t) - le1)))
H2 <- quote(exp(exp(lb2) * (log(t) - le2)))
# (each density as exp(Z - exp(Z)), Z = ln H, which stays finite where H
# overflows at a large shape)
Z1 <- quote(exp(lb1) * (log(t) - le1))
Z2 <- quote(exp(lb2) * (log(t) - le2))
models$weibull_mixture <- list(
    u = c("lp", "le1", "lb1", "le2", "lb2"),
    logf = sub(quote(log(P * exp(lb1) / t * exp(Z1 - exp(Z1)) + Q * exp(lb2) / t * exp(Z2 - exp(Z2)))),
               P = p_of, Q = q_of, Z1 = Z1, Z2 = Z2),
    logS = sub(quote(log(P * exp(-H1) + Q * exp(-H2))), P = p_of, Q = q_of, H1 = H1, H2 = H2),
    logF = sub(quote(log(-P * expm1(-H1) - Q * expm1(-H2))), P = p_of, Q = q_of, H1 = H1, H2 = H2),
    logI = interval_of_S(sub(quote(P * exp(-H1) + Q * exp(-H2)), P = p_of, Q = q_of, H1 = H1, H2 = H2)))

# Two Weibull modes in series: u = (ln scale1, ln shape1, ln scale2, ln shape2).
models$weibull_competing <- list(
    u = c("le1", "lb1", "le2", "lb2"),
    logf = sub(quote(log(exp(lb1) / t * H1 + exp(lb2) / t * H2) - H1 - H2), H1 = H1, H2 = H2),
    logS = sub(quote(-H1 - H2), H1 = H1, H2 = H2),
    logF = sub(quote(log(-expm1(-H1 - H2))), H1 = H1, H2 = H2),
    logI = interval_of_S(sub(quote(exp(-H1 - H2)), H1 = H1, H2 = H2)))

# Defective Weibull: F = p (1 - exp(-(t / eta)^beta)), u = (logit p, ln eta, ln beta).
Z <- quote(exp(lb) * (log(t) - le))
models$weibull_defective <- list(
    u = c("lp", "le", "lb"),
    logf = sub(quote(LP + lb - log(t) + Z - exp(Z)), LP = log_p, Z = Z),
    logS = sub(quote(log1p(P * expm1(-exp(Z)))), P = p_of, Z = Z),
    logF = sub(quote(LP + log(-expm1(-exp(Z)))), LP = log_p, Z = Z),
    logI = sub(quote(LP + log(exp(-exp(ZL)) - exp(-exp(ZU)))), LP = log_p, ZL = at(Z, "lo"), ZU = at(Z, "up")))

# Defective log-normal: F = p Phi((ln t - mu) / sigma), u = (logit p, mu, ln sigma).
Z <- quote((log(t) - mu) / exp(ls))
models$lognormal_defective <- list(
    u = c("lp", "mu", "ls"),
    logf = sub(quote(LP - Z^2 / 2 - H - ls - log(t)), LP = log_p, Z = Z, H = half_log_2pi),
    logS = sub(quote(log1p(-P * pnorm(Z))), P = p_of, Z = Z),
    logF = sub(quote(LP + log(pnorm(Z))), LP = log_p, Z = Z),
    logI = sub(quote(LP + log(pnorm(ZU) - pnorm(ZL))), LP = log_p, ZL = at(Z, "lo"), ZU = at(Z, "up")))

# Functions of the terms: value only, value and gradient, and value,
# gradient and Hessian, each vectorised over the rows of one kind.
as_function <- function(args, body) {
    f <- function() NULL
    formals(f) <- setNames(rep(list(quote(expr = )), length(args)), args)
    body(f) <- body
    f
}
build <- function(m) {
    terms <- list(exact = list(m$logf, "t"), right = list(m$logS, "t"),
                  left = list(m$logF, "t"), interval = list(m$logI, c("lo", "up")))
    m$val <- lapply(terms, function(x) as_function(c(m$u, x[[2]]), x[[1]]))
    m$grd <- lapply(terms, function(x) deriv(x[[1]], m$u, function.arg = c(m$u, x[[2]])))
    m$hes <- lapply(terms, function(x) deriv(x[[1]], m$u, function.arg = c(m$u, x[[2]]), hessian = TRUE))
    m
}
for (name in names(models)) models[[name]] <- build(models[[name]])

# The gamma model, u = (ln k, ln theta): the density's terms by deriv(); the
# censored terms through pgamma, their derivatives in k by quadrature of
# the log-moments of the gamma density over the smaller tail:
#   dP/dk = int_0^x (ln y - psi(k)) g(y) dy,
#   d2P/dk2 = int_0^x ((ln y - psi(k))^2 - psi'(k)) g(y) dy,
# (the same integrals over (x, Inf) with the opposite sign), and in x
# analytically (dP/dx = g(x)).
gamma_exact <- quote(-lgamma(exp(lk)) - exp(lk) * ls + (exp(lk) - 1) * log(t) - t * exp(-ls))
quad <- function(f, a, b) {
    r <- integrate(f, a, b, rel.tol = 1e-12, abs.tol = 1e-15, subdivisions = 5000L, stop.on.error = FALSE)
    if (r$message != "OK" && r$abs.error > max(1e-13, 1e-10 * abs(r$value)))
        stop("quadrature failed: ", r$message)
    r$value
}
# P(k, x) and its derivatives at one point x (0 < x < Inf) in (ln k, ln theta).
gamma_point <- function(k, x) {
    psi <- digamma(k)
    psi1 <- trigamma(k)
    P <- pgamma(x, k)
    Q <- pgamma(x, k, lower.tail = FALSE)
    if (P <= 0.5) {
        # y = x v^(1/k) maps (0, x) onto (0, 1) with y^(k-1) dy = x^k / k dv.
        pre <- exp(k * log(x) - lgamma(k + 1))
        lny <- function(v) log(x) + log(v) / k
        Pk <- pre * quad(function(v) (lny(v) - psi) * exp(-exp(lny(v))), 0, 1)
        Pkk <- pre * quad(function(v) ((lny(v) - psi)^2 - psi1) * exp(-exp(lny(v))), 0, 1)
    } else {
        Pk <- -quad(function(y) (log(y) - psi) * dgamma(y, k), x, Inf)
        Pkk <- -quad(function(y) ((log(y) - psi)^2 - psi1) * dgamma(y, k), x, Inf)
    }
    g <- dgamma(x, k)
    grad <- c(k * Pk, -x * g)
    hess <- matrix(c(k^2 * Pkk + k * Pk, -k * x * g * (log(x) - psi),
                     -k * x * g * (log(x) - psi), x * g * (k - x)), 2, 2)
    list(P = P, Q = Q, grad = grad, hess = hess)
}
# log(F(up) - F(lo)) with its gradient and Hessian, lo = 0 for a
# left-censored unit, up = Inf for a suspension.
gamma_censored <- function(lk, ls, lo, up, order) {
    k <- exp(lk)
    theta <- exp(ls)
    n <- length(lo)
    value <- numeric(n)
    grad <- array(0, c(n, 2))
    hess <- array(0, c(n, 2, 2))
    for (i in seq_len(n)) {
        xl <- lo[i] / theta
        xu <- up[i] / theta
        if (order == 0) {
            if (xl > 0 && pgamma(xl, k) > 0.5) {
                value[i] <- log(pgamma(xl, k, lower.tail = FALSE) - pgamma(xu, k, lower.tail = FALSE))
            } else {
                value[i] <- log(pgamma(xu, k) - pgamma(xl, k))
            }
            next
        }
        zero <- list(P = 0, Q = 1, grad = c(0, 0), hess = matrix(0, 2, 2))
        one <- list(P = 1, Q = 0, grad = c(0, 0), hess = matrix(0, 2, 2))
        a <- if (xl > 0) gamma_point(k, xl) else zero
        b <- if (is.finite(xu)) gamma_point(k, xu) else one
        D <- if (a$P > 0.5) a$Q - b$Q else b$P - a$P
        dD <- b$grad - a$grad
        HD <- b$hess - a$hess
        value[i] <- log(D)
        grad[i, ] <- dD / D
        hess[i, , ] <- HD / D - outer(dD, dD) / D^2
    }
    if (order >= 1) attr(value, "gradient") <- grad
    if (order >= 2) attr(value, "hessian") <- hess
    value
}
gamma_terms <- function(order) {
    list(exact = if (order == 0) as_function(c("lk", "ls", "t"), gamma_exact)
                 else deriv(gamma_exact, c("lk", "ls"), function.arg = c("lk", "ls", "t"), hessian = order == 2),
         right = function(lk, ls, t) gamma_censored(lk, ls, t, rep(Inf, length(t)), order),
         left = function(lk, ls, t) gamma_censored(lk, ls, rep(0, length(t)), t, order),
         interval = function(lk, ls, lo, up) gamma_censored(lk, ls, lo, up, order))
}
models$gamma <- list(u = c("lk", "ls"), val = gamma_terms(0), grd = gamma_terms(1), hes = gamma_terms(2))

# The log-likelihood at u (order 0), with its gradient (1) and Hessian (2).
loglik <- function(m, u, d, order = 0) {
    K <- length(m$u)
    out <- list(value = 0, grad = numeric(K), hess = matrix(0, K, K))
    fns <- switch(order + 1, m$val, m$grd, m$hes)
    for (kind in c("exact", "right", "left", "interval")) {
        rows <- d$kind == kind
        if (!any(rows)) next
        w <- d$count[rows]
        args <- setNames(as.list(u), m$u)
        args <- c(args, switch(kind,
            exact = list(t = d$lower[rows]), right = list(t = d$lower[rows]),
            left = list(t = d$upper[rows]), interval = list(lo = d$lower[rows], up = d$upper[rows])))
        r <- do.call(fns[[kind]], args)
        out$value <- out$value + sum(w * as.vector(r))
        if (order >= 1) out$grad <- out$grad + colSums(w * matrix(attr(r, "gradient"), ncol = K))
        if (order >= 2) {
            h <- attr(r, "hessian")
            for (a in seq_len(K)) for (b in seq_len(K)) out$hess[a, b] <- out$hess[a, b] + sum(w * h[, a, b])
        }
    }
    out
}
llv <- function(m, u, d) {
    v <- suppressWarnings(loglik(m, u, d, 0)$value)
    if (is.finite(v)) v else -Inf
}

# ------------------------------------------------------------- quantities
# The reported quantities of each model as functions of u, in the order of
# the parameters, then B10; the scale of each quantity's bounds.
qsev <- log(-log(0.9)) # the 10 % quantile of the standard smallest extreme value
cdf_mixture <- function(u, t) plogis(u[1]) * pweibull(t, exp(u[3]), exp(u[2])) + plogis(-u[1]) * pweibull(t, exp(u[5]), exp(u[4]))
cum_hazard_competing <- function(u, t) (t / exp(u[1]))^exp(u[2]) + (t / exp(u[3]))^exp(u[4])
# The time where an increasing F of ln t reaches p, polished by Newton steps.
solve_log_time <- function(g, lower, upper) {
    r <- uniroot(g, c(lower, upper), tol = 1e-15, extendInt = "upX", maxiter = 10000)$root
    for (i in 1:5) {
        h <- 1e-6 * max(1, abs(r))
        slope <- (g(r + h) - g(r - h)) / (2 * h)
        if (slope > 0) r <- r - g(r) / slope
    }
    exp(r)
}
B10 <- list(
    loglogistic = function(u) exp(u[1] + log(1 / 9) / exp(u[2])),
    gumbel = function(u) u[1] + exp(u[2]) * qsev,
    lognormal3 = function(u) u[3] + exp(u[1] + exp(u[2]) * qnorm(0.1)),
    gamma = function(u) qgamma(0.1, exp(u[1]), scale = exp(u[2])),
    weibull_mixture = function(u) solve_log_time(function(lt) cdf_mixture(u, exp(lt)) - 0.1, -5, 15),
    weibull_competing = function(u) solve_log_time(function(lt) log(cum_hazard_competing(u, exp(lt))) - log(-log(0.9)), -5, 15),
    weibull_defective = function(u) if (plogis(u[1]) > 0.1) exp(u[2] + log(-log1p(-0.1 / plogis(u[1]))) / exp(u[3])) else NA,
    lognormal_defective = function(u) if (plogis(u[1]) > 0.1) exp(u[2] + exp(u[3]) * qnorm(0.1 / plogis(u[1]))) else NA)
parameters <- list(
    loglogistic = function(u) c(scale = exp(u[1]), shape = exp(u[2])),
    gumbel = function(u) c(location = u[1], scale = exp(u[2])),
    lognormal3 = function(u) c(mu = u[1], sigma = exp(u[2]), location = u[3]),
    gamma = function(u) c(shape = exp(u[1]), scale = exp(u[2]), mean = exp(u[1] + u[2]), sd = exp(u[1] / 2 + u[2])),
    weibull_mixture = function(u) c(proportion = plogis(u[1]), scale1 = exp(u[2]), shape1 = exp(u[3]),
                                    scale2 = exp(u[4]), shape2 = exp(u[5])),
    weibull_competing = function(u) c(scale1 = exp(u[1]), shape1 = exp(u[2]), scale2 = exp(u[3]), shape2 = exp(u[4])),
    weibull_defective = function(u) c(proportion = plogis(u[1]), scale = exp(u[2]), shape = exp(u[3])),
    lognormal_defective = function(u) c(proportion = plogis(u[1]), mu = u[2], sigma = exp(u[3])))
quantities <- function(model, u) {
    u <- unname(u)
    q <- parameters[[model]](u)
    b <- B10[[model]](u)
    if (!is.na(b)) q <- c(q, B10 = b)
    q
}
scale_of <- function(model, q) {
    if (q %in% c("mu", "location") || (model == "gumbel" && q == "B10")) "linear"
    else if (q == "proportion") "logit"
    else "log"
}
to_scale <- function(s, x) switch(s, linear = x, log = log(x), logit = qlogis(x))
from_scale <- function(s, w) switch(s, linear = w, log = exp(w), logit = plogis(w))

# Profiles: a quantity held at w (on its bound scale) takes the place of
# one coordinate j of u, whose value solve(w, u) gives from the others (NA
# where no u has that value). The B10 of the two-Weibull models is held
# through the population (mode) of the larger density (hazard) at the
# held B10, the one that moves B10 the most, so that the map is well
# conditioned; the choice is made afresh at each start of a profile.
coordinate <- function(j) list(j = j, solve = function(w, u) w, linear = TRUE)
mixture_b10 <- function(k) {
    # k: the population solved for; o: the other one
    o <- 6 - k
    weight <- function(u, i) if (i == 2) plogis(u[1]) else plogis(-u[1])
    list(j = k, solve = function(w, u) {
        Fi <- (0.1 - weight(u, o) * pweibull(exp(w), exp(u[o + 1]), exp(u[o]))) / weight(u, k)
        if (!is.finite(Fi) || Fi <= 0 || Fi >= 1) NA else w - log(-log1p(-Fi)) / exp(u[k + 1])
    })
}
competing_b10 <- function(k) {
    o <- 4 - k
    list(j = k, solve = function(w, u) {
        Hk <- -log(0.9) - (exp(w) / exp(u[o]))^exp(u[o + 1])
        if (!is.finite(Hk) || Hk <= 0) NA else w - log(Hk) / exp(u[k + 1])
    })
}
pmaps <- list(
    loglogistic = list(scale = coordinate(1), shape = coordinate(2),
                       B10 = list(j = 1, solve = function(w, u) w - log(1 / 9) / exp(u[2]))),
    gumbel = list(location = coordinate(1), scale = coordinate(2),
                  B10 = list(j = 1, solve = function(w, u) w - exp(u[2]) * qsev)),
    lognormal3 = list(mu = coordinate(1), sigma = coordinate(2), location = coordinate(3),
                      B10 = list(j = 1, solve = function(w, u) if (exp(w) > u[3]) log(exp(w) - u[3]) - exp(u[2]) * qnorm(0.1) else NA)),
    gamma = list(shape = coordinate(1), scale = coordinate(2),
                 mean = list(j = 2, solve = function(w, u) w - u[1]),
                 sd = list(j = 2, solve = function(w, u) w - u[1] / 2),
                 B10 = list(j = 2, solve = function(w, u) w - log(qgamma(0.1, exp(u[1]))))),
    weibull_mixture = list(proportion = coordinate(1), scale1 = coordinate(2), shape1 = coordinate(3),
                           scale2 = coordinate(4), shape2 = coordinate(5),
                           B10 = function(u, w) {
                               t <- exp(w)
                               f1 <- plogis(u[1]) * dweibull(t, exp(u[3]), exp(u[2]))
                               f2 <- plogis(-u[1]) * dweibull(t, exp(u[5]), exp(u[4]))
                               mixture_b10(if (f1 >= f2) 2 else 4)
                           }),
    weibull_competing = list(scale1 = coordinate(1), shape1 = coordinate(2), scale2 = coordinate(3), shape2 = coordinate(4),
                             B10 = function(u, w) {
                                 t <- exp(w)
                                 h1 <- exp(u[2]) * (t / exp(u[1]))^exp(u[2])
                                 h2 <- exp(u[4]) * (t / exp(u[3]))^exp(u[4])
                                 competing_b10(if (h1 >= h2) 1 else 3)
                             }),
    weibull_defective = list(proportion = coordinate(1), scale = coordinate(2), shape = coordinate(3),
                             B10 = list(j = 2, solve = function(w, u) {
                                 p <- plogis(u[1])
                                 if (p <= 0.1) NA else w - log(-log1p(-0.1 / p)) / exp(u[3])
                             })),
    lognormal_defective = list(proportion = coordinate(1), mu = coordinate(2), sigma = coordinate(3),
                               B10 = list(j = 2, solve = function(w, u) {
                                   p <- plogis(u[1])
                                   if (p <= 0.1) NA else w - exp(u[3]) * qnorm(0.1 / p)
                               })))
pmap_of <- function(model, name, u, w) {
    pm <- pmaps[[model]][[name]]
    if (is.function(pm)) pm(unname(u), w) else pm
}

# The log-likelihood at the natural parameters by R's own distribution
# functions (stats and actuar), a check of the expressions above.
loglik_direct <- function(model, u, d) {
    p <- parameters[[model]](unname(u))
    dens <- switch(model,
        loglogistic = list(f = function(t) actuar::dllogis(t, p[["shape"]], scale = p[["scale"]]),
                           F = function(t) actuar::pllogis(t, p[["shape"]], scale = p[["scale"]]),
                           S = function(t) actuar::pllogis(t, p[["shape"]], scale = p[["scale"]], lower.tail = FALSE)),
        # the smallest extreme value of t is the largest of -t
        gumbel = list(f = function(t) actuar::dgumbel(-t, -p[["location"]], p[["scale"]]),
                      F = function(t) actuar::pgumbel(-t, -p[["location"]], p[["scale"]], lower.tail = FALSE),
                      S = function(t) actuar::pgumbel(-t, -p[["location"]], p[["scale"]])),
        lognormal3 = list(f = function(t) dlnorm(t - p[["location"]], p[["mu"]], p[["sigma"]]),
                          F = function(t) plnorm(t - p[["location"]], p[["mu"]], p[["sigma"]]),
                          S = function(t) plnorm(t - p[["location"]], p[["mu"]], p[["sigma"]], lower.tail = FALSE)),
        gamma = list(f = function(t) dgamma(t, p[["shape"]], scale = p[["scale"]]),
                     F = function(t) pgamma(t, p[["shape"]], scale = p[["scale"]]),
                     S = function(t) pgamma(t, p[["shape"]], scale = p[["scale"]], lower.tail = FALSE)),
        weibull_mixture = list(
            f = function(t) p[["proportion"]] * dweibull(t, p[["shape1"]], p[["scale1"]]) +
                (1 - p[["proportion"]]) * dweibull(t, p[["shape2"]], p[["scale2"]]),
            F = function(t) p[["proportion"]] * pweibull(t, p[["shape1"]], p[["scale1"]]) +
                (1 - p[["proportion"]]) * pweibull(t, p[["shape2"]], p[["scale2"]]),
            S = function(t) p[["proportion"]] * pweibull(t, p[["shape1"]], p[["scale1"]], lower.tail = FALSE) +
                (1 - p[["proportion"]]) * pweibull(t, p[["shape2"]], p[["scale2"]], lower.tail = FALSE)),
        weibull_competing = {
            S1 <- function(t) pweibull(t, p[["shape1"]], p[["scale1"]], lower.tail = FALSE)
            S2 <- function(t) pweibull(t, p[["shape2"]], p[["scale2"]], lower.tail = FALSE)
            list(f = function(t) dweibull(t, p[["shape1"]], p[["scale1"]]) * S2(t) + dweibull(t, p[["shape2"]], p[["scale2"]]) * S1(t),
                 F = function(t) 1 - S1(t) * S2(t), S = function(t) S1(t) * S2(t))
        },
        weibull_defective = list(f = function(t) p[["proportion"]] * dweibull(t, p[["shape"]], p[["scale"]]),
                                 F = function(t) p[["proportion"]] * pweibull(t, p[["shape"]], p[["scale"]]),
                                 S = function(t) 1 - p[["proportion"]] * pweibull(t, p[["shape"]], p[["scale"]])),
        lognormal_defective = list(f = function(t) p[["proportion"]] * dlnorm(t, p[["mu"]], p[["sigma"]]),
                                   F = function(t) p[["proportion"]] * plnorm(t, p[["mu"]], p[["sigma"]]),
                                   S = function(t) 1 - p[["proportion"]] * plnorm(t, p[["mu"]], p[["sigma"]])))
    l <- ifelse(d$kind == "exact", log(dens$f(d$lower)),
         ifelse(d$kind == "right", log(dens$S(d$lower)),
         ifelse(d$kind == "left", log(dens$F(d$upper)),
                log(dens$F(d$upper) - dens$F(pmax(d$lower, -1e300))))))
    sum(d$count * l)
}

# ========================================================== maximisation
nlminb_control <- list(rel.tol = 1e-14, x.tol = 1e-14, eval.max = 20000, iter.max = 10000)

# Bounds of the coordinates: the location of lognormal3 in [0, the first
# recorded time); the shapes of the two-Weibull models kept below 200
# (their likelihood is unbounded as a shape runs off to infinity, see the
# notes), and above 0.02.
# The logit of a proportion is kept in [-40, 40] (p within 4e-18 of 0 or
# 1); these bounds and the location's 0 are ends of the parameter space
# ("hard"), where a profile may take its maximum; the others only keep
# the search in the basin of interest.
first_time <- function(d) min(c(d$lower[is.finite(d$lower)], d$upper[is.finite(d$upper)]))
box <- function(model, d) {
    K <- length(models[[model]]$u)
    lower <- rep(-Inf, K)
    upper <- rep(Inf, K)
    logit <- models[[model]]$u == "lp"
    lower[logit] <- -40
    upper[logit] <- 40
    hard <- logit
    if (model == "lognormal3") {
        lower[3] <- 0
        upper[3] <- first_time(d) * (1 - 1e-12)
        hard[3] <- TRUE
    }
    if (model == "weibull_mixture") {
        lower[c(3, 5)] <- log(0.02)
        upper[c(3, 5)] <- log(200)
    }
    if (model == "weibull_competing") {
        lower[c(2, 4)] <- log(0.02)
        upper[c(2, 4)] <- log(200)
    }
    list(lower = lower, upper = upper, logit = logit, hard = hard)
}

# Newton steps to the stationary point from u near it, in the coordinates
# `free` (the others held); damped so that the log-likelihood never falls.
polish <- function(m, u, d, lower, upper, free = rep(TRUE, length(u))) {
    for (i in 1:50) {
        a <- loglik(m, u, d, 2)
        step <- numeric(length(u))
        sf <- tryCatch(solve(-a$hess[free, free, drop = FALSE], a$grad[free]), error = function(e) NULL)
        if (is.null(sf)) break
        step[free] <- sf
        s <- 1
        repeat {
            un <- pmin(pmax(u + s * step, lower), upper)
            if (llv(m, un, d) >= a$value - 1e-13 * abs(a$value)) break
            s <- s / 2
            if (s < 1e-6) {
                un <- u
                break
            }
        }
        done <- max(abs(un - u) / pmax(1, abs(u))) < 1e-15
        u <- un
        if (done) break
    }
    u
}

# Maximises the log-likelihood from each start (rows of a matrix) by
# nlminb with the analytic gradient and Hessian, then Newton steps; returns
# every local maximum found, best first.
maximise <- function(model, d, starts) {
    m <- models[[model]]
    b <- box(model, d)
    obj <- function(u) -llv(m, u, d)
    gr <- function(u) -suppressWarnings(loglik(m, u, d, 1)$grad)
    he <- function(u) -suppressWarnings(loglik(m, u, d, 2)$hess)
    found <- list()
    for (i in seq_len(nrow(starts))) {
        u0 <- pmin(pmax(starts[i, ], b$lower), b$upper)
        if (!is.finite(obj(u0))) next
        r <- tryCatch(suppressWarnings(nlminb(u0, obj, gr, he, lower = b$lower, upper = b$upper, control = nlminb_control)),
                      error = function(e) NULL)
        if (is.null(r) || !is.finite(r$objective)) next
        u <- unname(r$par)
        inside <- all(u > b$lower + 1e-6 & u < b$upper - 1e-6)
        if (inside) u <- polish(m, u, d, b$lower, b$upper)
        a <- loglik(m, u, d, 2)
        found[[length(found) + 1]] <- list(u = u, loglik = a$value, grad = a$grad, hess = a$hess, inside = inside,
                                           start = starts[i, ])
    }
    found[order(-sapply(found, function(f) f$loglik))]
}

# A grid of starts: every combination of the given values of each coordinate.
grid <- function(...) as.matrix(expand.grid(list(...)))

# Failure-ish times of a data set, for the starts: exact times, the upper
# end of left-censored units, the middle of intervals.
times_of <- function(d) {
    t <- ifelse(d$kind == "exact", d$lower, ifelse(d$kind == "left", d$upper, (d$lower + d$upper) / 2))
    keep <- d$kind != "right"
    rep(t[keep], d$count[keep])
}
starts_of <- function(model, d) {
    t <- times_of(d)
    q <- function(p) unname(quantile(t, p))
    lm0 <- log(q(0.5))
    switch(model,
        loglogistic = grid(la = lm0 + c(-1, 0, 1, 2), lb = log(c(0.5, 1, 2, 4))),
        gumbel = grid(mu = q(0.5) + c(-1, 0, 1, 2) * sd(t), ls = log(sd(t) * c(0.3, 1, 3))),
        gamma = {
            g <- grid(lk = log(c(0.5, 1, 2, 5, 10)), off = c(-0.5, 0, 0.5))
            cbind(g[, 1], lm0 - g[, 1] + g[, 2])
        },
        weibull_defective = grid(lp = qlogis(c(0.003, 0.01, 0.05, 0.2, 0.5, 0.8, 0.95)),
                                 le = lm0 + c(-1, 0, 1, 3), lb = log(c(0.3, 1, 3))),
        lognormal_defective = grid(lp = qlogis(c(0.003, 0.01, 0.05, 0.2, 0.5, 0.8, 0.95)),
                                   mu = lm0 + c(-1, 0, 1, 3), ls = log(c(0.3, 1, 3))),
        weibull_mixture = {
            s <- rbind(c(0.1, 0.5), c(0.25, 0.75), c(0.1, 0.9), c(0.5, 0.9))
            g <- NULL
            for (p in c(0.1, 0.3, 0.5, 0.7, 0.9)) for (i in 1:4) for (sh in list(c(1, 1), c(2, 1), c(1, 3), c(3, 3)))
                g <- rbind(g, c(qlogis(p), log(q(s[i, 1])), log(sh[1]), log(q(s[i, 2])), log(sh[2])))
            g
        },
        weibull_competing = {
            g <- NULL
            for (e1 in c(1, 3, 10)) for (e2 in c(0.7, 1, 1.5)) for (sh in list(c(0.5, 2), c(0.8, 4), c(1, 8), c(0.5, 5), c(1.5, 3), c(1, 1.5)))
                g <- rbind(g, c(log(e1 * q(0.9)), log(sh[1]), log(e2 * q(0.5)), log(sh[2])))
            g
        })
}

# =========================================================== lognormal3
# The likelihood rises without bound as the location nears the first
# failure, so the estimate is the interior local maximum of the profile in
# the location: the profile (mu and sigma maximised) on a grid of
# locations in [0, first time), each local maximum of the grid refined by
# optimize and then by Newton steps on all three coordinates.
lognormal3_profile_at <- function(d, g, start) {
    m <- models$lognormal3
    obj <- function(v) -llv(m, c(v, g), d)
    gr <- function(v) -loglik(m, c(v, g), d, 1)$grad[1:2]
    he <- function(v) -loglik(m, c(v, g), d, 2)$hess[1:2, 1:2]
    r <- nlminb(start, obj, gr, he, control = nlminb_control)
    list(v = unname(r$par), loglik = -r$objective)
}
lognormal3_fit <- function(d) {
    m <- models$lognormal3
    t1 <- first_time(d)
    gs <- t1 * c(0, seq(0.01, 0.99, by = 0.01), 1 - 10^-(3:9))
    lt <- log(times_of(d))
    v <- c(mean(lt), log(sd(lt)))
    prof <- numeric(length(gs))
    vs <- list()
    for (i in seq_along(gs)) {
        r <- lognormal3_profile_at(d, gs[i], v)
        v <- r$v
        vs[[i]] <- v
        prof[i] <- r$loglik
    }
    n <- length(gs)
    peaks <- which(c(FALSE, prof[2:(n - 1)] > prof[1:(n - 2)] & prof[2:(n - 1)] >= prof[3:n], FALSE))
    out <- list(grid = data.frame(location = gs, loglik = prof), fit = NULL)
    if (length(peaks) == 0 && prof[1] > prof[2]) {
        # The profile falls from location 0: the maximum is on that end
        # (the two-parameter log-normal), the location held there.
        b <- box("lognormal3", d)
        u <- polish(m, c(vs[[1]], 0), d, b$lower, b$upper, free = c(TRUE, TRUE, FALSE))
        a <- loglik(m, u, d, 2)
        best <- list(u = u, loglik = a$value, grad = a$grad, hess = a$hess, inside = FALSE,
                     fixed = c(FALSE, FALSE, TRUE))
        rise <- which.min(prof[-1]) + 1
        best$dip <- c(location = gs[rise], loglik = prof[rise])
        out$fit <- best
        return(out)
    }
    if (length(peaks) == 0) return(out)
    best <- NULL
    for (i in peaks) {
        f <- function(g) lognormal3_profile_at(d, g, vs[[i]])$loglik
        o <- optimize(f, gs[c(i - 1, i + 1)], maximum = TRUE, tol = 1e-10 * t1)
        u <- c(lognormal3_profile_at(d, o$maximum, vs[[i]])$v, o$maximum)
        b <- box("lognormal3", d)
        u <- polish(m, u, d, b$lower, b$upper)
        a <- loglik(m, u, d, 2)
        if (is.null(best) || a$value > best$loglik)
            best <- list(u = u, loglik = a$value, grad = a$grad, hess = a$hess, inside = TRUE, dip = NA)
    }
    # The lowest point of the profile between the maximum and the rise
    # towards the first time bounds the basin of the interior maximum.
    after <- which(gs > best$u[3])
    rise <- after[which.min(prof[after])]
    best$dip <- c(location = gs[rise], loglik = prof[rise])
    out$fit <- best
    out
}

# ============================================================== bounds
# Derivative of a scalar function by central differences, Richardson
# extrapolated over the steps h, h/2, h/4 (h = 1e-4 of each coordinate).
num_grad <- function(f, u, h0 = 1e-4) {
    sapply(seq_along(u), function(i) {
        D <- function(s) {
            h <- s * h0 * max(1, abs(u[i]))
            e <- replace(numeric(length(u)), i, h)
            (f(u + e) - f(u - e)) / (2 * h)
        }
        d1 <- D(1)
        d2 <- D(0.5)
        d3 <- D(0.25)
        r1 <- (4 * d2 - d1) / 3
        r2 <- (4 * d3 - d2) / 3
        (16 * r2 - r1) / 15
    })
}
# The same for the Hessian, a check of the analytic one.
num_hessian <- function(f, u, h0 = 1e-4) {
    K <- length(u)
    H <- matrix(0, K, K)
    for (i in 1:K) for (j in 1:K) {
        D <- function(s) {
            hi <- s * h0 * max(1, abs(u[i]))
            hj <- s * h0 * max(1, abs(u[j]))
            ei <- replace(numeric(K), i, hi)
            ej <- replace(numeric(K), j, hj)
            (f(u + ei + ej) - f(u + ei - ej) - f(u - ei + ej) + f(u - ei - ej)) / (4 * hi * hj)
        }
        d1 <- D(1)
        d2 <- D(0.5)
        d3 <- D(0.25)
        r1 <- (4 * d2 - d1) / 3
        r2 <- (4 * d3 - d2) / 3
        H[i, j] <- (16 * r2 - r1) / 15
    }
    H
}

# Fisher bounds: the inverse of the observed information (-Hessian) in u,
# the delta method on each quantity's bound scale.
fisher_bounds <- function(model, fit, skip = character(0), h0 = 1e-4) {
    free <- if (is.null(fit$fixed)) rep(TRUE, length(fit$u)) else !fit$fixed
    V <- matrix(0, length(fit$u), length(fit$u))
    V[free, free] <- solve(-fit$hess[free, free, drop = FALSE])
    q <- quantities(model, fit$u)
    out <- list()
    for (name in setdiff(names(q), skip)) {
        s <- scale_of(model, name)
        w <- to_scale(s, q[[name]])
        g <- num_grad(function(u) to_scale(s, quantities(model, u)[[name]]), fit$u, h0)
        se <- sqrt(drop(t(g) %*% V %*% g))
        out[[name]] <- list(lower = from_scale(s, w - zq * se), upper = from_scale(s, w + zq * se), se = se)
    }
    out
}

# The coordinates v of a profile through the map pm (u without its j-th)
# of one model and data set, and the tools on them.
profile_frame <- function(model, d, pm) {
    m <- models[[model]]
    b <- box(model, d)
    j <- pm$j
    lo <- b$lower[-j]
    hi <- b$upper[-j]
    logit <- b$logit[-j]
    K <- length(lo)
    full <- function(w, v) {
        u <- numeric(length(m$u))
        u[-j] <- v
        uj <- pm$solve(w, u)
        if (is.na(uj)) return(NULL)
        u[j] <- uj
        u
    }
    # -loglik at (w, v), its gradient in v (the held coordinate's share
    # by the chain rule through the map) and Hessian (central
    # differences of the gradient)
    obj <- function(w, v) {
        u <- full(w, v)
        if (is.null(u)) Inf else -llv(m, u, d)
    }
    gr <- function(w, v) {
        u <- full(w, v)
        if (is.null(u)) return(rep(NaN, K))
        g <- suppressWarnings(loglik(m, u, d, 1)$grad)
        dj <- if (isTRUE(pm$linear)) rep(0, K) else
            num_grad(function(vv) { uu <- numeric(length(u)); uu[-j] <- vv; pm$solve(w, uu) }, v, 1e-6)
        -(g[-j] + g[j] * dj)
    }
    he <- function(w, v) {
        H <- sapply(seq_len(K), function(i) {
            h <- 1e-5 * max(1, abs(v[i]))
            e <- replace(numeric(K), i, h)
            (gr(w, v + e) - gr(w, v - e)) / (2 * h)
        })
        H <- matrix(H, K)
        (H + t(H)) / 2
    }
    # coordinates at an end of the box; a logit beyond +-30 counts as
    # at its end (the log-likelihood is flat to 1e-13 there)
    at_lower <- function(v) (is.finite(lo) & v <= lo + 1e-7 * pmax(1, abs(lo))) | (logit & v < -30)
    at_upper <- function(v) (is.finite(hi) & v >= hi - 1e-7 * pmax(1, abs(hi))) | (logit & v > 30)
    definite <- function(H) {
        ev <- eigen(H, symmetric = TRUE, only.values = TRUE)$values
        all(is.finite(ev)) && min(ev) > 0
    }
    # One climb from v0, the coordinates `held` kept at their values:
    # nlminb, then Newton steps in the coordinates off their ends (past
    # nlminb's stop on the relative change of the log-likelihood).
    climb <- function(w, v0, held = rep(FALSE, K)) {
        k <- !held
        put <- function(x) replace(v0, k, x)
        o <- function(x) obj(w, put(x))
        g <- function(x) gr(w, put(x))[k]
        H <- function(x) he(w, put(x))[k, k, drop = FALSE]
        x <- v0[k]
        if (!is.finite(o(x))) return(NULL)
        for (rep in 1:2) {
            sc <- 1 / pmax(1, abs(x))
            r <- tryCatch(suppressWarnings(nlminb(x, o, g, H, scale = sc, lower = lo[k], upper = hi[k], control = nlminb_control)),
                          error = function(e) NULL)
            if (is.null(r))
                r <- tryCatch(suppressWarnings(nlminb(x, o, g, scale = sc, lower = lo[k], upper = hi[k], control = nlminb_control)),
                              error = function(e) NULL)
            if (is.null(r) || !is.finite(r$objective) || r$objective > o(x)) break
            x <- r$par
        }
        v <- put(x)
        for (it in 1:8) {
            f <- k & !at_lower(v) & !at_upper(v)
            if (!any(f)) break
            gv <- gr(w, v)
            Hf <- he(w, v)[f, f, drop = FALSE]
            if (any(!is.finite(gv)) || !definite(Hf)) break
            step <- solve(Hf, gv[f])
            v1 <- replace(v, f, pmin(pmax(v[f] - step, lo[f]), hi[f]))
            o0 <- obj(w, v)
            o1 <- obj(w, v1)
            if (!is.finite(o1) || o1 > o0 + 1e-13 * abs(o0)) break
            v <- v1
            if (max(abs(step) / pmax(1, abs(v[f]))) < 1e-14) break
        }
        list(v = v, objective = obj(w, v), u = full(w, v))
    }
    # The conditions of a maximum in the box at v, and the largest
    # violation (of the gradient; of the curvature relative to the
    # largest eigenvalue)
    kkt <- function(w, v) {
        g <- gr(w, v)
        L <- at_lower(v)
        U <- at_upper(v)
        f <- !L & !U
        bad_grad <- max(c(0, abs(g[f]), -g[L], g[U]))
        bad_curv <- 0
        if (any(f)) {
            ev <- eigen(he(w, v)[f, f, drop = FALSE], symmetric = TRUE, only.values = TRUE)$values
            bad_curv <- max(0, -min(ev)) / max(1, max(abs(ev)))
        }
        list(ok = is.finite(bad_grad) && is.finite(bad_curv) && bad_grad <= 1e-6 && bad_curv <= 1e-6,
             grad = bad_grad, curv = bad_curv)
    }
    list(j = j, logit = logit, climb = climb, kkt = kkt, at_lower = at_lower, at_upper = at_upper,
         lo = lo, hi = hi, hard = b$hard[-j], K = K, full = full)
}

# Likelihood-ratio bounds: where the profile log-likelihood of a quantity
# falls crit below the maximum. The profile at w holds the quantity (on
# its bound scale) and maximises over the other coordinates v. Each point
# is climbed from several starts: the solutions at the two nearest points
# already profiled (so that the profile follows the basin of the estimate
# outwards) and the estimate itself; where a climb takes a proportion
# towards 0 or 1, also with the proportion held at that end. The profile
# is the best climb that meets the conditions of a maximum in the box:
# zero gradient in the coordinates inside it, a gradient pointing out of
# the box at an end, and no direction of ascent (the Hessian in the inside
# coordinates negative semi-definite). A point where no climb meets them
# stops the script.
# A coordinate at an end of the parameter space, in words.
end_text <- function(coordinate, lower) {
    switch(coordinate,
           lp = if (lower) "the proportion at 0" else "the proportion at 1",
           g = if (lower) "the location at 0" else "the location at the first time",
           sprintf("%s at its %s end", coordinate, if (lower) "lower" else "upper"))
}
lr_bounds <- function(model, d, fit, name, se_w, basin = NULL) {
    m <- models[[model]]
    b <- box(model, d)
    s <- scale_of(model, name)
    w_hat <- to_scale(s, quantities(model, fit$u)[[name]])
    target <- fit$loglik - crit
    frames <- list()
    frame_at <- function(u, w) {
        pm <- pmap_of(model, name, u, w)
        key <- as.character(pm$j)
        if (is.null(frames[[key]])) frames[[key]] <<- profile_frame(model, d, pm)
        frames[[key]]
    }
    # A profile point is valid while its nuisance coordinates stay off the
    # soft ends of the box and inside the basin of the estimate.
    j_of <- function(u, w) frame_at(u, w)$j
    valid <- function(u, w) {
        if (is.null(u)) return(FALSE)
        k <- setdiff(seq_along(u), j_of(u, w))
        ok <- all(b$hard[k] | (u[k] > b$lower[k] + 1e-7 & u[k] < b$upper[k] - 1e-7))
        if (!is.null(basin)) ok <- ok && basin(u)
        ok
    }
    cache <- list(list(w = w_hat, u = fit$u))
    prof <- function(w) {
        ws <- sapply(cache, function(e) e$w)
        near <- order(abs(ws - w))[seq_len(min(2, length(ws)))]
        starts <- unique(c(lapply(cache[near], function(e) e$u), list(fit$u)))
        runs <- list()
        for (u0 in starts) {
            fr <- frame_at(u0, w)
            r <- fr$climb(w, u0[-fr$j])
            if (is.null(r)) next
            r$frame <- fr
            runs[[length(runs) + 1]] <- r
            for (c in which(fr$logit & abs(r$v) > 5)) {
                v0 <- r$v
                v0[c] <- if (v0[c] > 0) fr$hi[c] else fr$lo[c]
                r2 <- fr$climb(w, v0, replace(rep(FALSE, fr$K), c, TRUE))
                if (is.null(r2)) next
                r2$frame <- fr
                runs[[length(runs) + 1]] <- r2
            }
        }
        runs <- Filter(function(r) is.finite(r$objective), runs)
        if (length(runs) == 0) return(list(loglik = -Inf, u = NULL))
        for (i in seq_along(runs)) {
            runs[[i]]$kkt <- runs[[i]]$frame$kkt(w, runs[[i]]$v)
            runs[[i]]$valid <- valid(runs[[i]]$u, w)
        }
        good <- Filter(function(r) r$kkt$ok, runs)
        if (length(good) == 0)
            stop(sprintf("a profile did not converge: %s %s at %s = %.17g; climbs: %s", model, name, s, w,
                         paste(sapply(runs, function(r) sprintf("[-loglik %.12g, u %s, gradient off by %.3g, curvature by %.3g]",
                                                                r$objective, paste(signif(r$u, 8), collapse = " "), r$kkt$grad, r$kkt$curv)),
                               collapse = " ")))
        inside <- Filter(function(r) r$valid, good)
        pool <- if (length(inside)) inside else good
        best <- pool[[which.min(sapply(pool, function(r) r$objective))]]
        cache[[length(cache) + 1]] <<- list(w = w, u = best$u)
        fr <- best$frame
        ends <- fr$hard & (fr$at_lower(best$v) | fr$at_upper(best$v))
        list(loglik = -best$objective, u = best$u, valid = best$valid, kkt = best$kkt$grad,
             ends = if (any(ends)) paste(mapply(end_text, m$u[-fr$j][ends], fr$at_lower(best$v)[ends]), collapse = ", ") else NULL)
    }
    side <- function(dir) {
        step <- 0.25 * se_w
        w_in <- w_hat
        bracketed <- FALSE
        for (k in 1:400) {
            w <- w_hat + dir * k * step
            if (s == "logit" && abs(w) > 40) return(list(value = NA, why = sprintf("the profile stays above the maximum - %.4f as the proportion goes to %s", crit, if (dir > 0) 1 else 0)))
            if (model == "lognormal3" && name == "location" && w < 0) w <- 0
            if (model == "lognormal3" && name == "location" && w >= fit$dip[["location"]])
                return(list(value = NA, why = sprintf("the profile rises again towards the first time (its dip after the maximum, at location %.8g, is only %.6g below the maximum)",
                                                      fit$dip[["location"]], fit$loglik - fit$dip[["loglik"]])))
            p <- prof(w)
            if (is.null(p$u))
                return(list(value = NA, why = sprintf("no parameters near the basin give %s = %.8g", name, from_scale(s, w))))
            if (!p$valid && p$loglik > target)
                return(list(value = NA, why = sprintf("the profile leaves the basin of the estimate (or reaches a soft end of the search) at %s = %.8g, loglik %.10g, above the maximum - %.4f",
                                                      name, from_scale(s, w), p$loglik, crit)))
            if (p$loglik > fit$loglik + 1e-9 * max(1, abs(fit$loglik)))
                stop(sprintf("not the maximum: %s: the profile rises above it at %s = %.10g: loglik %.10g against %.10g",
                             model, name, from_scale(s, w), p$loglik, fit$loglik))
            if (p$loglik < target) {
                bracketed <- TRUE
                break
            }
            if (model == "lognormal3" && name == "location" && w == 0)
                return(list(value = NA, why = sprintf("the profile at location 0 is %.10g, only %.6g below the maximum", p$loglik, fit$loglik - p$loglik)))
            w_in <- w
        }
        if (!bracketed) stop("no bracket for a likelihood-ratio bound: ", model, " ", name)
        r <- uniroot(function(w) prof(w)$loglik - target, sort(c(w_in, w)), tol = 1e-12 * max(1, abs(w)), maxiter = 200)
        p <- prof(r$root)
        if (abs(p$loglik - target) > 1e-8) stop("likelihood-ratio bound off its level: ", model, " ", name, " ", p$loglik - target)
        if (!p$valid) stop("likelihood-ratio bound outside the basin: ", model, " ", name)
        list(value = from_scale(s, r$root), why = NULL, u = p$u, ends = p$ends, level = p$loglik - target, kkt = p$kkt)
    }
    list(lower = side(-1), upper = side(1))
}

# ===================================================== rank regression
# Units sorted by time, a failure before a suspension at the same time;
# Johnson's adjusted rank of each failure and Benard's median rank
# (j - 0.3) / (n + 0.4).
median_ranks <- function(d) {
    t <- rep(d$lower, d$count)
    failed <- rep(d$kind == "exact", d$count)
    o <- order(t, !failed)
    t <- t[o]
    failed <- failed[o]
    n <- length(t)
    prev <- 0
    ft <- c()
    mr <- c()
    for (i in seq_len(n)) {
        if (failed[i]) {
            prev <- prev + (n + 1 - prev) / (1 + (n - i + 1))
            ft <- c(ft, t[i])
            mr <- c(mr, (prev - 0.3) / (n + 0.4))
        }
    }
    list(t = ft, F = mr)
}
# Least squares of the time axis x on the probability axis y: x = a + b y.
line_xy <- function(x, y) {
    cf <- coef(lm(x ~ y))
    list(a = cf[[1]], b = cf[[2]], r = cor(x, y))
}
rank_regression <- function(model, d) {
    rk <- median_ranks(d)
    switch(model,
        loglogistic = {
            l <- line_xy(log(rk$t), qlogis(rk$F))
            list(u = c(l$a, -log(l$b)), r = l$r)
        },
        gumbel = {
            l <- line_xy(rk$t, log(-log1p(-rk$F)))
            list(u = c(l$a, log(l$b)), r = l$r)
        },
        exponential2 = {
            l <- line_xy(rk$t, -log1p(-rk$F))
            list(location = l$a, mean = l$b, r = l$r)
        },
        lognormal3 = {
            # the location in [0, first failure) with the largest r: a
            # grid, then optimize around its best point
            t1 <- min(rk$t)
            y <- qnorm(rk$F)
            r_at <- function(g) cor(log(rk$t - g), y)
            gs <- t1 * c(0, seq(0.005, 0.995, by = 0.005), 1 - 10^-(3:9))
            rs <- sapply(gs, r_at)
            i <- which.max(rs)
            if (i == 1 || i == length(gs)) return(list(boundary = gs[i], grid = data.frame(location = gs, r = rs)))
            # the root of dr/dg, analytic (x = ln(t - g), dx/dg = -1/(t - g)):
            # r is flat at its maximum, where a search on r itself finds
            # the location to about 8 digits only
            dr_at <- function(g) {
                x <- log(rk$t - g)
                dx <- -1 / (rk$t - g)
                xc <- x - mean(x)
                yc <- y - mean(y)
                dxc <- dx - mean(dx)
                Sxx <- sum(xc^2)
                Sxy <- sum(xc * yc)
                Syy <- sum(yc^2)
                (sum(dxc * yc) - Sxy * sum(xc * dxc) / Sxx) / sqrt(Sxx * Syy)
            }
            g <- uniroot(dr_at, gs[c(i - 1, i + 1)], tol = 1e-15 * t1, maxiter = 1000)$root
            l <- line_xy(log(rk$t - g), y)
            list(u = c(l$a, log(l$b), g), r = l$r)
        })
}

# ============================================= exponential2 by likelihood
# Exact failures and suspensions: the estimate gamma = first failure,
# theta = total time beyond it / failures, and the corrected
# theta* = total time beyond the first failure / (failures - 1),
# gamma* = first failure - theta* / n.
exponential2_mle <- function(d) {
    t <- rep(d$lower, d$count)
    failed <- rep(d$kind == "exact", d$count)
    r <- sum(failed)
    n <- length(t)
    t1 <- min(t[failed])
    beyond <- sum(pmax(t - t1, 0))
    theta <- beyond / r
    theta_c <- beyond / (r - 1)
    gamma_c <- t1 - theta_c / n
    ll <- function(g, th) -r * log(th) - sum(pmax(t - g, 0)) / th
    list(mean = theta_c, rate = 1 / theta_c, location = gamma_c, loglik = ll(gamma_c, theta_c),
         mean_mle = theta, location_mle = t1, loglik_mle = ll(t1, theta))
}

# ================================================= independent checks
surv_of <- function(d) {
    Surv(ifelse(d$kind == "left", NA, d$lower), ifelse(is.infinite(d$upper), NA, d$upper), type = "interval2")
}
# survreg's fit: log-logistic on ln t, the smallest extreme value on t,
# and the log-normal (the three-parameter model with its location at 0).
check_survreg <- function(model, d, fit) {
    y <- surv_of(d)
    dist <- switch(model, loglogistic = "loglogistic", gumbel = "extreme", lognormal3 = "lognormal")
    sr <- survreg(y ~ 1, weights = d$count, dist = dist,
                  control = survreg.control(rel.tolerance = 1e-14, toler.chol = 1e-15, maxiter = 1000))
    ours <- quantities(model, fit$u)
    theirs <- switch(model, loglogistic = c(scale = exp(coef(sr)[[1]]), shape = 1 / sr$scale),
                     gumbel = c(location = coef(sr)[[1]], scale = sr$scale),
                     lognormal3 = c(mu = coef(sr)[[1]], sigma = sr$scale))
    rel <- max(abs(theirs - ours[names(theirs)]) / abs(ours[names(theirs)]), abs(sr$loglik[2] - fit$loglik) / abs(fit$loglik))
    if (rel > 1e-8) stop("survreg disagrees: ", model, " ", rel)
    # survreg's covariance of (location, ln scale) is the inverse of its own
    # analytic information; ours mapped to the same coordinates.
    V <- solve(-fit$hess[1:2, 1:2])
    if (model == "loglogistic") {
        J <- diag(c(1, -1)) # (ln alpha, ln beta) -> (ln alpha, ln sigma = -ln beta)
        V <- J %*% V %*% t(J)
    }
    relV <- max(abs(vcov(sr) - V) / max(abs(V)))
    list(estimate = rel, covariance = relV)
}
# fitdistrplus's censored fit of the gamma (units expanded by counts; the
# times in units of a power of ten near the scale, where its optimiser and
# finite-difference Hessian work, the rate converted back).
check_fitdistcens <- function(d, fit) {
    rows <- rep(seq_len(nrow(d)), d$count)
    k <- exp(fit$u[1])
    theta <- exp(fit$u[2])
    unit <- 10^round(log10(theta))
    cd <- data.frame(left = ifelse(d$kind == "left", NA, d$lower)[rows] / unit,
                     right = ifelse(is.infinite(d$upper), NA, d$upper)[rows] / unit)
    f <- fitdistcens(cd, "gamma", start = list(shape = 1.1 * k, rate = 0.9 * unit / theta),
                     control = list(reltol = 1e-15, maxit = 20000))
    f$estimate[["rate"]] <- f$estimate[["rate"]] / unit
    # the log-likelihood of the rescaled exact times differs by ln(unit) each
    f$loglik <- f$loglik - sum(d$count[d$kind == "exact"]) * log(unit)
    ours <- c(shape = k, rate = 1 / theta)
    rel <- max(abs(f$estimate - ours[names(f$estimate)]) / ours[names(f$estimate)], abs(f$loglik - fit$loglik) / abs(fit$loglik))
    if (rel > 1e-6) stop("fitdistcens disagrees: ", rel)
    rel
}

# ================================================================= output
rows <- list()
local_rows <- list()
notes <- list()
checks <- list()
emit <- function(ds, model, method, bounds, quantity, value, local = FALSE) {
    if (!is.finite(value)) stop("non-finite value: ", ds, " ", model, " ", quantity)
    row <- c(ds, model, method, bounds, if (bounds == "-") "-" else "0.9", quantity, fmt(value))
    if (local) local_rows[[length(local_rows) + 1]] <<- row else rows[[length(rows) + 1]] <<- row
}
note <- function(ds, model, what, evidence) {
    notes[[length(notes) + 1]] <<- c(ds, model, what, evidence)
    say("note: %s %s: %s", ds, model, what)
}
check <- function(ds, model, what, value) {
    checks[[length(checks) + 1]] <<- c(ds, model, what, sprintf("%.3g", value))
}

# The label conventions: population 1 of the mixture has the smaller
# scale, mode 1 of the competing model the smaller shape.
relabel <- function(model, u) {
    if (model == "weibull_mixture" && u[2] > u[4]) u <- c(-u[1], u[4], u[5], u[2], u[3])
    if (model == "weibull_competing" && u[2] > u[4]) u <- c(u[3], u[4], u[1], u[2])
    u
}
# The basin of an estimate, for the profiles: the labels keep their order
# (and the lognormal3 location stays below the dip of its profile).
basin_of <- function(model, fit) {
    switch(model,
        weibull_mixture = function(u) u[2] < u[4],
        weibull_competing = function(u) u[2] < u[4],
        lognormal3 = function(u) u[3] < fit$dip[["location"]],
        NULL)
}

# Estimates, Fisher and likelihood-ratio bounds of one maximum.
report_mle <- function(ds, model, d, fit, local = FALSE) {
    m <- models[[model]]
    q <- quantities(model, fit$u)
    # a coordinate held at an end of the parameter space (the lognormal3
    # location at 0): the log-likelihood must fall into the interior
    free <- if (is.null(fit$fixed)) rep(TRUE, length(fit$u)) else !fit$fixed
    grad <- max(abs(fit$grad[free]))
    if (grad > 1e-7) stop("gradient not zero at the maximum: ", ds, " ", model, " ", grad)
    if (any(!free)) {
        if (any(fit$grad[!free] >= 0)) stop("the log-likelihood does not fall from the end: ", ds, " ", model)
        check(ds, model, "d loglik / d location at location 0 (< 0)", fit$grad[!free])
    }
    ev <- eigen(-fit$hess[free, free, drop = FALSE], symmetric = TRUE)$values
    if (min(ev) <= 0) stop("not a maximum: ", ds, " ", model)
    Hn <- num_hessian(function(u) llv(m, u, d), fit$u)
    check(ds, model, "max |gradient| in u", grad)
    check(ds, model, "analytic vs Richardson Hessian (max rel)", max(abs(Hn - fit$hess)) / max(abs(fit$hess)))
    direct <- loglik_direct(model, fit$u, d)
    if (abs(direct - fit$loglik) > 1e-12 * abs(fit$loglik)) stop("loglik check failed: ", ds, " ", model)
    check(ds, model, "loglik vs stats/actuar densities (rel)", abs(direct - fit$loglik) / abs(fit$loglik))
    if (model %in% c("loglogistic", "gumbel") || (model == "lognormal3" && any(!free))) {
        c <- check_survreg(model, d, fit)
        check(ds, model, "survreg estimate and loglik (max rel)", c$estimate)
        check(ds, model, "survreg covariance (max rel)", c$covariance)
    }
    if (model == "gamma") check(ds, model, "fitdistcens estimate and loglik (max rel)", check_fitdistcens(d, fit))
    for (name in names(q)) emit(ds, model, "mle", "-", name, q[[name]], local)
    emit(ds, model, "mle", "-", "loglik", fit$loglik, local)
    step <- solve(-fit$hess[free, free, drop = FALSE], fit$grad[free])
    check(ds, model, "Newton step left at the estimate (max in u)", max(abs(step)))
    check(ds, model, "Richardson gradient of loglik at the estimate (max in u)",
          max(abs(num_grad(function(u) llv(m, u, d), fit$u)[free])))
    held <- if (any(!free)) names(q)[which(!free)] else character(0)
    fb <- fisher_bounds(model, fit, skip = held)
    fb2 <- fisher_bounds(model, fit, skip = held, h0 = 2e-4)
    check(ds, model, "Fisher bounds, delta-method steps 1e-4 vs 2e-4 (max rel)",
          max(sapply(names(fb), function(n) max(abs(c(fb[[n]]$lower - fb2[[n]]$lower, fb[[n]]$upper - fb2[[n]]$upper)) /
                                                    abs(c(fb[[n]]$lower, fb[[n]]$upper))))))
    for (name in names(fb)) {
        emit(ds, model, "mle", "fisher", paste0(name, ".lower"), fb[[name]]$lower, local)
        emit(ds, model, "mle", "fisher", paste0(name, ".upper"), fb[[name]]$upper, local)
    }
    # a local maximum of an unbounded likelihood has Fisher bounds (a
    # property of the point) but no likelihood-ratio bounds (see
    # unbounded_profiles)
    levels <- numeric(0)
    kkts <- numeric(0)
    for (name in if (local) character(0) else names(fb)) {
        lr <- lr_bounds(model, d, fit, name, fb[[name]]$se, basin_of(model, fit))
        for (end in c("lower", "upper")) {
            if (is.na(lr[[end]]$value)) {
                note(ds, model, sprintf("no lr %s bound of %s", end, name), lr[[end]]$why)
            } else {
                emit(ds, model, "mle", "lr", paste0(name, ".", end), lr[[end]]$value, local)
                levels <- c(levels, abs(lr[[end]]$level))
                kkts <- c(kkts, lr[[end]]$kkt)
                if (!is.null(lr[[end]]$ends) && !(any(!free) && lr[[end]]$ends == "the location at 0"))
                    note(ds, model, sprintf("lr %s bound of %s: the profile's maximum there is at an end of the parameter space (value given)",
                                            end, name),
                         sprintf("at %s = %.10g the best point has %s: %s", name, lr[[end]]$value, lr[[end]]$ends,
                                 paste(sprintf("%s %.10g", names(quantities(model, lr[[end]]$u)), quantities(model, lr[[end]]$u)), collapse = ", ")))
            }
        }
    }
    if (length(levels)) {
        check(ds, model, "lr bounds: profile loglik - (maximum - crit) at the roots (max abs)", max(levels))
        check(ds, model, "lr bounds: gradient of the profile's nuisance maximisation at the roots (max abs)", max(kkts))
    }
    if (!("B10" %in% names(q)))
        note(ds, model, "no B10", sprintf("the proportion that can fail, %.6g, is below 0.1: F never reaches 0.1", q[["proportion"]]))
}

report_rr <- function(ds, model, d) {
    if (model == "exponential2") {
        f <- rank_regression(model, d)
        emit(ds, model, "rr", "-", "rate", 1 / f$mean)
        emit(ds, model, "rr", "-", "mean", f$mean)
        emit(ds, model, "rr", "-", "location", f$location)
        emit(ds, model, "rr", "-", "B10", f$location - f$mean * log(0.9))
        emit(ds, model, "rr", "-", "r", f$r)
        if (f$location < 0) note(ds, model, "rr location below 0", sprintf("the least-squares intercept is %.10g", f$location))
        return()
    }
    f <- rank_regression(model, d)
    if (!is.null(f$boundary)) {
        g <- f$grid
        note(ds, model, "rr: r largest at a boundary of the location",
             sprintf("r at location %s: %s", paste(fmt_data(signif(g$location[c(1, 2, 3, nrow(g) - 1, nrow(g))], 8)), collapse = ", "),
                     paste(sprintf("%.10f", g$r[c(1, 2, 3, nrow(g) - 1, nrow(g))]), collapse = ", ")))
        return()
    }
    q <- quantities(model, f$u)
    for (name in names(q)) emit(ds, model, "rr", "-", name, q[[name]])
    emit(ds, model, "rr", "-", "r", f$r)
}

# The log-likelihood along a path (one coordinate held at each value, the
# others maximised from the previous point), evidence of a likelihood that
# runs off to a boundary or to infinity.
path <- function(model, d, u0, j, values) {
    m <- models[[model]]
    v <- u0[-j]
    out <- numeric(length(values))
    for (i in seq_along(values)) {
        full <- function(v) { u <- numeric(length(u0)); u[-j] <- v; u[j] <- values[i]; u }
        obj <- function(v) -llv(m, full(v), d)
        gr <- function(v) -suppressWarnings(loglik(m, full(v), d, 1)$grad[-j])
        for (rep in 1:3) v <- suppressWarnings(nlminb(v, obj, gr, control = nlminb_control))$par
        out[i] <- -obj(v)
    }
    out
}
# Evidence that a local maximum of an unbounded likelihood has no
# likelihood-ratio bounds: each quantity held at its local estimate while
# a shape is held at large values (the other parameters maximised from
# the local maximum, from the point at the shape cap and from points on
# the ridges of the tied times, the labels kept in order); a
# log-likelihood above the local maximum's shows that the profile of the
# quantity does not peak there.
unbounded_profiles <- function(model, d, lm, capped, shapes = c(30, 100, 300, 1000)) {
    m <- models[[model]]
    running <- if (model == "weibull_mixture") c(3, 5) else c(2, 4)
    steps <- sort(unique(c(exp(seq(log(10), log(max(shapes)), length.out = 25)), shapes)))
    ties <- d$lower[d$kind == "exact" & d$count > 1]
    out <- character(0)
    q_hat <- quantities(model, lm$u)
    for (name in names(q_hat)) {
        w <- to_scale(scale_of(model, name), q_hat[[name]])
        best <- rep(-Inf, length(shapes))
        # the shape raised step by step, each step started from the last
        for (js in running) for (u in c(list(lm$u, capped), lapply(ties, function(t) replace(lm$u, js - 1, log(t))))) {
            for (sh in steps) {
                u[js] <- log(sh)
                fr <- profile_frame(model, d, pmap_of(model, name, u, w))
                if (fr$j == js) break
                v0 <- u[-fr$j]
                held <- seq_along(u)[-fr$j] == js
                r <- fr$climb(w, v0, held)
                if (is.null(r) || is.null(r$u) || !isTRUE(r$u[2] < r$u[4])) break
                u <- r$u
                k <- match(sh, shapes)
                if (!is.na(k)) best[k] <- max(best[k], -r$objective)
            }
        }
        # and fresh starts on the ridge of each tied time at each shape
        for (js in running) for (t in ties) for (k in seq_along(shapes)) {
            u <- replace(lm$u, c(js - 1, js), c(log(t), log(shapes[k])))
            fr <- profile_frame(model, d, pmap_of(model, name, u, w))
            if (fr$j == js) next
            r <- fr$climb(w, u[-fr$j], seq_along(u)[-fr$j] == js)
            if (!is.null(r) && !is.null(r$u) && isTRUE(r$u[2] < r$u[4])) best[k] <- max(best[k], -r$objective)
        }
        out <- c(out, sprintf("%s held at %.8g: loglik %s at a shape of %s", name, q_hat[[name]],
                              paste(sprintf("%.8g", best), collapse = ", "), paste(shapes, collapse = ", ")))
        if (!(max(best) > lm$loglik)) stop("a profile of the local maximum stays below it: ", model, " ", name)
    }
    paste0(sprintf("the likelihood is unbounded, and the profile of each quantity at its local estimate too (the local maximum's loglik is %.10g; the other parameters maximised with a shape held): ", lm$loglik),
           paste(out, collapse = "; "))
}
path_text <- function(label, values, ll) {
    paste(sprintf("%s = %s: loglik %s", label, values, sprintf("%.10g", ll)), collapse = "; ")
}

# ================================================================= plan
plan <- list(
    bearings = c("loglogistic", "gumbel", "lognormal3", "exponential2", "gamma"),
    genfan = c("loglogistic", "gumbel", "lognormal3", "exponential2", "gamma", "weibull_defective", "lognormal_defective"),
    cracks = c("loglogistic", "gumbel", "lognormal3", "gamma", "weibull_defective", "lognormal_defective"),
    imotor170 = c("loglogistic", "gumbel", "lognormal3", "exponential2", "gamma"),
    ic_lfp = c("weibull_defective", "lognormal_defective"),
    tied_mixture = c("weibull_mixture", "weibull_competing"),
    mixture_sim = c("weibull_mixture"),
    competing_sim = c("weibull_competing"),
    gamma_sim = c("loglogistic", "gumbel", "gamma"),
    lognormal3_sim = c("loglogistic", "gumbel", "lognormal3", "exponential2", "gamma"))
rr_models <- c("loglogistic", "gumbel", "lognormal3", "exponential2")

for (ds in names(plan)) write_data(ds, datasets[[ds]])
if (file.exists("../life/bearings.csv") && !identical(readLines("../life/bearings.csv"), readLines("bearings.csv")))
    stop("bearings.csv differs from ../life/bearings.csv")

for (ds in names(plan)) {
    d <- datasets[[ds]]
    right_only <- all(d$kind %in% c("exact", "right"))
    for (model in plan[[ds]]) {
        say("%s %s", ds, model)
        if (right_only && model %in% rr_models) report_rr(ds, model, d)
        if (model == "exponential2") {
            e <- exponential2_mle(d)
            for (name in names(e)) emit(ds, model, "mle", "-", name, e[[name]])
            emit(ds, model, "mle", "-", "B10", e$location - e$mean * log(0.9))
            next
        }
        if (model == "lognormal3") {
            r <- lognormal3_fit(d)
            g <- r$grid
            show <- c(1, 2, 3, 11, 51, 91, 100, nrow(g) - 4, nrow(g))
            grid_text <- paste(sprintf("%.8g: %.10g", g$location[show], g$loglik[show]), collapse = "; ")
            if (is.null(r$fit)) {
                note(ds, model, "the profile in the location has no interior local maximum",
                     paste0("profile loglik (location: loglik) ", grid_text))
                next
            }
            fit <- r$fit
            if (!is.null(fit$fixed))
                note(ds, model, "maximum on the boundary: location 0 (the two-parameter log-normal); values given, no bounds of the location",
                     paste0("the profile falls from location 0, no interior local maximum; profile loglik (location: loglik) ", grid_text))
            else if (fit$loglik < max(g$loglik[1]))
                stop("an interior maximum below the boundary: ", ds)
            check(ds, model, "profile dip after the maximum (loglik below it)", fit$loglik - fit$dip[["loglik"]])
            report_mle(ds, model, d, fit)
            next
        }
        found <- maximise(model, d, starts_of(model, d))
        check(ds, model, "starts", nrow(starts_of(model, d)))
        for (i in seq_along(found)) found[[i]]$u <- relabel(model, found[[i]]$u)
        # a proper maximum: inside the box, the information matrix
        # positive definite and not singular to rounding (a vanished
        # population or mode, or two modes of one shape, leave directions
        # along which the likelihood is flat)
        definite <- function(f) {
            ev <- eigen(-f$hess, symmetric = TRUE, only.values = TRUE)$values
            min(ev) > 1e-9 * max(ev)
        }
        proper <- Filter(function(f) f$inside && definite(f) &&
                             (!(model %in% c("weibull_mixture", "weibull_defective", "lognormal_defective")) || abs(f$u[1]) < 20),
                         found)
        best <- found[[1]]
        if (model %in% c("weibull_defective", "lognormal_defective") && abs(best$u[1]) >= 20) {
            # the proportion runs to 1 (or 0): evidence along the proportion
            ps <- c(0.9, 0.99, 0.999, 0.9999, 0.99999, 1 - 1e-6, 1 - 1e-8)
            ll <- path(model, d, best$u, 1, qlogis(ps))
            note(ds, model, sprintf("maximum on the boundary: proportion %s", if (best$u[1] > 0) "1" else "0"),
                 paste0(path_text("proportion", ps, ll), sprintf("; the best of %d starts: proportion %.17g, loglik %.17g (the plain model)",
                                                                 length(found), plogis(best$u[1]), best$loglik)))
            next
        }
        if (model %in% c("weibull_mixture", "weibull_competing") && !best$inside) {
            # a shape at its cap: the likelihood grows without bound as that
            # shape runs off to infinity at a time of tied failures
            j <- if (best$u[3] >= box(model, d)$upper[3] - 1e-6) 3 else 5
            if (model == "weibull_competing") j <- if (best$u[2] >= box(model, d)$upper[2] - 1e-6) 2 else 4
            shapes <- c(10, 30, 100, 300, 1000, 1e4, 1e5)
            ll <- path(model, d, best$u, j, log(shapes))
            at_scale <- exp(best$u[j - 1])
            note(ds, model, sprintf("likelihood unbounded: a %s with scale %.6g and shape running off to infinity",
                                    if (model == "weibull_mixture") "population" else "mode", at_scale),
                 paste0(path_text(names(parameters[[model]](best$u))[j], shapes, ll),
                        sprintf(" (the other parameters maximised; %d of %d starts converged)", length(found), nrow(starts_of(model, d)))))
            if (length(proper) > 0) {
                lm <- proper[[1]]
                qq <- quantities(model, lm$u)
                note(ds, model, "interior local maximum (not the supremum), in local_maxima.tsv",
                     paste0(paste(sprintf("%s %.17g", names(qq), qq), collapse = ", "), sprintf(", loglik %.17g", lm$loglik),
                            sprintf("; found from %d of the %d converged starts", sum(sapply(found, function(f) abs(f$loglik - lm$loglik) < 1e-8)), length(found))))
                report_mle(ds, model, d, lm, local = TRUE)
                note(ds, model, "no lr bounds of the local maximum", unbounded_profiles(model, d, lm, best$u))
            } else {
                inner <- Filter(function(f) f$inside, found)
                flat <- if (length(inner)) {
                    f <- inner[[1]]
                    ev <- eigen(-f$hess, symmetric = TRUE, only.values = TRUE)$values
                    qq <- quantities(model, f$u)
                    sprintf("; the best of the others, loglik %.12g at %s, has a flat direction (information eigenvalues %s)",
                            f$loglik, paste(sprintf("%s %.8g", names(qq), qq), collapse = ", "),
                            paste(sprintf("%.3g", ev), collapse = ", "))
                } else ""
                note(ds, model, "no interior local maximum",
                     sprintf("of %d converged starts, %d end at a shape cap and the others where the likelihood is flat in some direction (a vanished %s, or two of one shape)%s",
                             length(found), sum(!sapply(found, function(f) f$inside)),
                             if (model == "weibull_mixture") "population" else "mode", flat))
            }
            next
        }
        if (!identical(best, proper[[1]])) stop("the best maximum is not a proper one: ", ds, " ", model)
        check(ds, model, "starts reaching the maximum (loglik within 1e-9)", sum(sapply(found, function(f) abs(f$loglik - best$loglik) < 1e-9 * abs(best$loglik))))
        report_mle(ds, model, d, best)
    }
}

write_tsv <- function(rows, header, file) {
    out <- do.call(rbind, rows)
    colnames(out) <- header
    write.table(out, file, sep = "\t", quote = FALSE, row.names = FALSE)
}
header <- c("dataset", "model", "method", "bounds", "level", "quantity", "value")
write_tsv(rows, header, "fits.tsv")
write_tsv(local_rows, header, "local_maxima.tsv")
write_tsv(notes, c("dataset", "model", "what", "evidence"), "notes.tsv")
write_tsv(checks, c("dataset", "model", "check", "value"), "checks.tsv")
