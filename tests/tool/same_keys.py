"""Checks that a JSON report (standard input) keeps every key and value of an
earlier report (the file given): the sample, the method, the points, and
each fit's keys, the fits matched by distribution (their rank may move when
more models are fitted). New keys are allowed."""
import json,sys
old=json.load(open(sys.argv[1])); new=json.load(sys.stdin)
bad=[]
def cmp(a,b,path):
    if isinstance(a,dict):
        if not isinstance(b,dict): bad.append(path); return
        for k in a:
            if k not in b: bad.append(path+"."+k+" missing")
            else: cmp(a[k],b[k],path+"."+k)
    elif isinstance(a,list) and path!="fits":
        if len(a)!=len(b): bad.append(path+" length"); return
        for i,(x,y) in enumerate(zip(a,b)): cmp(x,y,path+"[%d]"%i)
    elif a!=b: bad.append("%s: %r != %r"%(path,a,b))
for k in old:
    if k=="fits":
        for f in old["fits"]:
            m=[g for g in new["fits"] if g["distribution"]==f["distribution"]]
            if not m: bad.append("fit "+f["distribution"]+" missing"); continue
            g=dict(m[0]); 
            cmp({x:f[x] for x in f if x!="rank"},g,"fits."+f["distribution"])
    else: cmp(old[k],new[k],k)
print("\n".join(bad) if bad else "same")
sys.exit(1 if bad else 0)
