# Reference values of the accelerated-life fits whose spread varies with the
# stress (tests/reference/alt/varying_shape.tsv): ln sigma = c0 + c1 x1, x1
# the relationship's transformed stress. R with Debian's r-cran-survival;
# run `Rscript make_varying_shape.R` in this folder after make_reference.R
# (it reads the data sets that script writes). README.md says how each
# value is made and to how many digits it is trusted.
suppressPackageStartupMessages(library(survival))

z90 <- qnorm(0.95)
out <- data.frame(dataset = character(), model = character(), dist = character(),
                  quantity = character(), value = character(), stringsAsFactors = FALSE)
put <- function(dataset, model, dist, quantity, value) {
  out[nrow(out) + 1, ] <<- list(dataset, model, dist, quantity, sprintf("%.15g", value))
}

# A data set of this folder: its one stress column, and the units as
# lower, upper, count with their censoring.
read_set <- function(file) {
  d <- read.csv(file)
  lower <- d$lower; upper <- d$upper
  type <- ifelse(is.na(upper), "right", ifelse(is.na(lower) | lower == 0, "left",
                 ifelse(lower == upper, "exact", "interval")))
  list(stress = d[[1]], lower = lower, upper = upper, w = d$count, type = type)
}

# The standard families: ln f, ln S, ln F and their derivatives in z.
families <- list(
  weibull = list(
    lf = function(z) z - exp(z), dlf = function(z) 1 - exp(z),
    lS = function(z) -exp(z), dlS = function(z) -exp(z),
    lF = function(z) log(-expm1(-exp(z))), dlF = function(z) exp(z) / expm1(exp(z)),
    f = function(z) exp(z - exp(z)), zp = function(p) log(-log1p(-p))),
  lognormal = list(
    lf = function(z) dnorm(z, log = TRUE), dlf = function(z) -z,
    lS = function(z) pnorm(z, lower.tail = FALSE, log.p = TRUE),
    dlS = function(z) -exp(dnorm(z, log = TRUE) - pnorm(z, lower.tail = FALSE, log.p = TRUE)),
    lF = function(z) pnorm(z, log.p = TRUE), dlF = function(z) exp(dnorm(z, log = TRUE) - pnorm(z, log.p = TRUE)),
    f = function(z) dnorm(z), zp = function(p) qnorm(p)))

# The log-likelihood of the times and its gradient at theta = (a, b, c0, c1)
# on the standardised stress x' (mu = a + b x', ln sigma = c0 + c1 x'); with
# `normal`, of the times themselves, normal with mean exp(a + b x') and
# standard deviation exp(c0 + c1 x').
make_loglik <- function(set, fam, x, normal = FALSE) {
  ya <- if (normal) set$lower else log(set$lower)
  yb <- if (normal) set$upper else log(set$upper)
  w <- set$w; type <- set$type
  ex <- type == "exact"; ri <- type == "right"; le <- type == "left"; iv <- type == "interval"
  parts <- function(theta) {
    eta <- theta[1] + theta[2] * x
    mu <- if (normal) exp(eta) else eta
    s <- theta[3] + theta[4] * x
    sig <- exp(s)
    za <- (ya - mu) / sig; zb <- (yb - mu) / sig
    ll <- numeric(length(w)); dmu <- numeric(length(w)); ds <- numeric(length(w))
    ll[ex] <- fam$lf(za[ex]) - s[ex] - (if (normal) 0 else ya[ex])
    g <- fam$dlf(za[ex]); dmu[ex] <- -g / sig[ex]; ds[ex] <- -g * za[ex] - 1
    ll[ri] <- fam$lS(za[ri])
    g <- fam$dlS(za[ri]); dmu[ri] <- -g / sig[ri]; ds[ri] <- -g * za[ri]
    ll[le] <- fam$lF(zb[le])
    g <- fam$dlF(zb[le]); dmu[le] <- -g / sig[le]; ds[le] <- -g * zb[le]
    if (any(iv)) {
      la <- fam$lS(za[iv]); lb <- fam$lS(zb[iv])
      ll[iv] <- la + log(-expm1(lb - la))
      p <- exp(ll[iv])
      fa <- fam$f(za[iv]); fb <- fam$f(zb[iv])
      # d/dza ln(S(za) - S(zb)) = -f(za)/p, d/dzb = f(zb)/p.
      dmu[iv] <- (fa - fb) / p / sig[iv]
      ds[iv] <- (fa * za[iv] - fb * zb[iv]) / p
    }
    # d mu / d eta: mu for the normal's mean exp(eta), else 1.
    deta <- if (normal) dmu * mu else dmu
    list(ll = sum(w * ll), g = c(sum(w * deta), sum(w * deta * x), sum(w * ds), sum(w * ds * x)))
  }
  list(f = function(theta) parts(theta)$ll, g = function(theta) parts(theta)$g)
}

# The Hessian: central differences of the analytic gradient, steps of
# 1e-4 on coordinates of order 1 (optimHess's default 1e-3 leaves errors
# in the fifth digit).
hessian <- function(ll, theta) optimHess(theta, ll$f, ll$g, control = list(ndeps = rep(1e-5, length(theta))))

# Maximises the log-likelihood: BFGS (reltol 1e-14) from the common-spread
# fit, then Newton's steps with that Hessian to a gradient below 1e-11.
maximise <- function(ll, start) {
  o <- optim(start, function(t) -ll$f(t), function(t) -ll$g(t), method = "BFGS",
             control = list(reltol = 1e-14, maxit = 10000))
  theta <- o$par
  for (k in 1:50) {
    H <- hessian(ll, theta)
    step <- -solve(H, ll$g(theta))
    theta <- theta + step
    if (max(abs(ll$g(theta))) < 1e-11) break
  }
  if (max(abs(ll$g(theta))) >= 1e-11) stop("no convergence")
  list(theta = theta, H = hessian(ll, theta))
}

# One case: the stress transformed by tr (1/T, ln S), coefficients reported
# as sign * b; the use stress.
varying_case <- function(dataset, file, model, dist, tr, sign, use, temperature) {
  set <- read_set(file)
  s_raw <- if (temperature) set$stress + 273.15 else set$stress
  x1 <- tr(s_raw)
  m <- sum(set$w * x1) / sum(set$w)
  sd <- sqrt(sum(set$w * (x1 - m)^2) / sum(set$w))
  x <- (x1 - m) / sd
  fam <- families[[dist]]
  # The common-spread fit by survreg, its log-likelihood that of the times.
  surv <- with(set, if (all(type %in% c("exact", "right"))) Surv(lower, type == "exact") else
    Surv(ifelse(type == "left", NA, lower), ifelse(type == "right", NA, upper), type = "interval2"))
  cf <- survreg(surv ~ x, dist = dist, weights = set$w,
                control = survreg.control(rel.tolerance = 1e-12, toler.chol = 1e-15, maxiter = 200))
  ll <- make_loglik(set, fam, x)
  # The log-likelihood written here is survreg's at its estimate, c1 = 0.
  if (abs(ll$f(c(coef(cf), log(cf$scale), 0)) - cf$loglik[2]) > 1e-9 * abs(cf$loglik[2]))
    stop("the log-likelihood is not survreg's: ", dataset, " ", dist)
  r <- maximise(ll, c(coef(cf), log(cf$scale), 0))
  theta <- r$theta
  V <- solve(-r$H)
  # Reported: a, sign b, and the spread's log (ln shape = -ln sigma for the
  # Weibull) as d0 + d1 x1 on the transformed stress itself.
  ss <- if (dist == "weibull") -1 else 1
  J <- rbind(c(1, -m / sd, 0, 0), c(0, sign / sd, 0, 0), c(0, 0, ss, -ss * m / sd), c(0, 0, 0, ss / sd))
  p <- J %*% theta
  Vp <- J %*% V %*% t(J)
  spread <- if (dist == "weibull") "shape" else "sigma"
  names <- c("a", if (sign < 0) "n" else "b", paste0("ln_", spread, "0"), paste0("ln_", spread, "1"))
  for (i in 1:4) {
    se <- sqrt(Vp[i, i])
    put(dataset, model, dist, names[i], p[i])
    put(dataset, model, dist, paste0(names[i], ".lower"), p[i] - z90 * se)
    put(dataset, model, dist, paste0(names[i], ".upper"), p[i] + z90 * se)
  }
  lv <- ll$f(theta)
  put(dataset, model, dist, "loglik", lv)
  put(dataset, model, dist, "common.loglik", cf$loglik[2])
  stat <- 2 * (lv - cf$loglik[2])
  put(dataset, model, dist, "shape_test.statistic", stat)
  put(dataset, model, dist, "shape_test.p", pchisq(stat, 1, lower.tail = FALSE))
  # At the use stress: the life and B10 with Fisher bounds on their logarithms.
  xu <- (tr(if (temperature) use + 273.15 else use) - m) / sd
  mu <- theta[1] + theta[2] * xu
  sig <- exp(theta[3] + theta[4] * xu)
  g_life <- c(1, xu, 0, 0)
  zp <- fam$zp(0.1)
  g_b10 <- c(1, xu, sig * zp, sig * zp * xu)
  for (q in list(list("use.life", mu, g_life), list("use.B10", mu + sig * zp, g_b10))) {
    se <- sqrt(drop(t(q[[3]]) %*% V %*% q[[3]]))
    put(dataset, model, dist, q[[1]], exp(q[[2]]))
    put(dataset, model, dist, paste0(q[[1]], ".lower"), exp(q[[2]] - z90 * se))
    put(dataset, model, dist, paste0(q[[1]], ".upper"), exp(q[[2]] + z90 * se))
  }
  put(dataset, model, dist, "use.spread", if (dist == "weibull") 1 / sig else sig)
}

# The normal distribution with mean exp(a + b/T) and ln sd = c0 + c1/T on
# imotor: no survreg form; the common-spread fit is make_reference.R's
# direct maximisation (alt.tsv), checked here as the start (c1 = 0).
varying_normal_case <- function() {
  ref <- read.delim("alt.tsv", colClasses = c(value = "numeric"))
  ref <- ref[ref$dataset == "imotor" & ref$model == "arrhenius" & ref$dist == "normal", ]
  val <- function(q) ref$value[ref$quantity == q]
  set <- read_set("imotor.csv")
  x1 <- 1 / (set$stress + 273.15)
  m <- sum(set$w * x1) / sum(set$w)
  sd <- sqrt(sum(set$w * (x1 - m)^2) / sum(set$w))
  x <- (x1 - m) / sd
  fam <- families$lognormal # the standard normal's functions
  ll <- make_loglik(set, fam, x, normal = TRUE)
  start <- c(val("a") + val("b") * m, val("b") * sd, log(val("sd")), 0)
  if (abs(ll$f(start) - val("loglik")) > 1e-9 * abs(val("loglik")))
    stop("the normal log-likelihood is not make_reference.R's")
  r <- maximise(ll, start)
  theta <- r$theta
  V <- solve(-r$H)
  J <- rbind(c(1, -m / sd, 0, 0), c(0, 1 / sd, 0, 0), c(0, 0, 1, -m / sd), c(0, 0, 0, 1 / sd))
  p <- J %*% theta
  Vp <- J %*% V %*% t(J)
  names <- c("a", "b", "ln_sd0", "ln_sd1")
  for (i in 1:4) {
    se <- sqrt(Vp[i, i])
    put("imotor", "arrhenius", "normal", names[i], p[i])
    put("imotor", "arrhenius", "normal", paste0(names[i], ".lower"), p[i] - z90 * se)
    put("imotor", "arrhenius", "normal", paste0(names[i], ".upper"), p[i] + z90 * se)
  }
  lv <- ll$f(theta)
  put("imotor", "arrhenius", "normal", "loglik", lv)
  put("imotor", "arrhenius", "normal", "common.loglik", val("loglik"))
  stat <- 2 * (lv - val("loglik"))
  put("imotor", "arrhenius", "normal", "shape_test.statistic", stat)
  put("imotor", "arrhenius", "normal", "shape_test.p", pchisq(stat, 1, lower.tail = FALSE))
  # At 130 C: the mean life L = exp(eta) and B10 = L + sd z_0.1 (bounds
  # estimate -+ z se: the normal's B life may be negative).
  xu <- (1 / (130 + 273.15) - m) / sd
  life <- exp(theta[1] + theta[2] * xu)
  sig <- exp(theta[3] + theta[4] * xu)
  g <- c(1, xu, 0, 0)
  se <- sqrt(drop(t(g) %*% V %*% g))
  put("imotor", "arrhenius", "normal", "use.life", life)
  put("imotor", "arrhenius", "normal", "use.life.lower", exp(log(life) - z90 * se))
  put("imotor", "arrhenius", "normal", "use.life.upper", exp(log(life) + z90 * se))
  zp <- qnorm(0.1)
  g <- c(life, life * xu, sig * zp, sig * zp * xu)
  se <- sqrt(drop(t(g) %*% V %*% g))
  put("imotor", "arrhenius", "normal", "use.B10", life + sig * zp)
  put("imotor", "arrhenius", "normal", "use.B10.lower", life + sig * zp - z90 * se)
  put("imotor", "arrhenius", "normal", "use.B10.upper", life + sig * zp + z90 * se)
  put("imotor", "arrhenius", "normal", "use.spread", sig)
}

reciprocal <- function(s) 1 / s
for (dist in c("weibull", "lognormal")) {
  varying_case("imotor", "imotor.csv", "arrhenius", dist, reciprocal, 1, 130, TRUE)
  varying_case("ifluid", "ifluid.csv", "power", dist, log, -1, 20, FALSE)
  varying_case("generated", "generated.csv", "arrhenius", dist, reciprocal, 1, 40, TRUE)
}
varying_normal_case()
write.table(out, "varying_shape.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
